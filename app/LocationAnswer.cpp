#include "app/LocationAnswer.h"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/ChangeNotice.h"
#include "ui/InertText.h"

namespace tovrin::app {
namespace {

using Json = nlohmann::json;

// The member names each field is read from, the first present one winning:
// ipinfo.io ("country", "region", "city", "org"), ip-api.com ("country",
// "regionName", "city", "as", "isp") and ipapi.co ("country_name", "region",
// "city", "asn", "org"). ipapi.co's "country" is a code, hence its
// "country_name" first; ip-api's "region" is a code, hence "regionName" first.
struct FieldNames {
    std::string LocationFields::*field;
    std::array<std::string_view, 3> names;
};
constexpr std::array kFieldNames{
    FieldNames{&LocationFields::country, {"country_name", "country", ""}},
    FieldNames{&LocationFields::region, {"regionName", "region", ""}},
    FieldNames{&LocationFields::city, {"city", "", ""}},
    FieldNames{&LocationFields::network, {"as", "org", "isp"}},
};
// A network's number given apart from its name ("AS64500" beside "Example Net").
constexpr std::string_view kNetworkNumberName = "asn";

// One line of plain text: controls become blanks, characters that would act
// rather than show are written out ("\u202E"), runs of blanks become one,
// and a longer text is cut within kLocationFieldBytes, between characters.
std::string FieldLine(std::string_view text) {
    std::string oneLine(text);
    for (char& c : oneLine) {
        if (IsControlByte(c)) c = ' ';
    }
    const std::string inert = ui::InertText(oneLine, ui::TextReading::Utf8OrLatin1).text;
    std::string line;
    for (const char c : inert) {
        if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() <= kLocationFieldBytes) return line;
    std::size_t cut = kLocationFieldBytes - kCutMark.size();
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
    return line + std::string(kCutMark);
}

// A string as it is, a number as its text; nothing for any other value.
std::optional<std::string> TextOf(const Json& value) {
    if (value.is_string()) return FieldLine(value.get_ref<const std::string&>());
    if (value.is_number()) return FieldLine(value.dump());
    return std::nullopt;
}

std::optional<std::string> MemberText(const Json& object, std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto member = object.find(name);
    if (member == object.end()) return std::nullopt;
    auto text = TextOf(*member);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// The service's own word that it has no location: ip-api's "status": "fail"
// with a "message", ipapi.co's "error": true with a "reason", ipinfo's
// "error": {"title", "message"}.
std::optional<LocationUnknown> ReportedError(const Json& answer) {
    const auto error = answer.find("error");
    const auto status = answer.find("status");
    const bool failed = (error != answer.end() && (error->is_object() || *error == true)) ||
                        (status != answer.end() && *status == "fail");
    if (!failed) return std::nullopt;
    for (const Json* where : {&answer, error != answer.end() && error->is_object() ? &*error : nullptr}) {
        if (where == nullptr) continue;
        for (const std::string_view name : {"message", "reason", "title"}) {
            if (const auto text = MemberText(*where, name)) return LocationUnknown{"the service says: " + *text};
        }
    }
    return LocationUnknown{"the service reports an error"};
}

}  // namespace

LocationReading ReadLocationAnswer(std::string_view body) {
    if (body.size() > kLocationAnswerBytes) return LocationUnknown{std::string(kAnswerTooLarge)};
    // Nothing deeper than the limit is built: the parser drops it, and the
    // answer is refused.
    bool tooDeep = false;
    const Json::parser_callback_t depthLimit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kLocationAnswerDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    const Json answer = Json::parse(body.begin(), body.end(), depthLimit, /*allow_exceptions=*/false);
    if (tooDeep) return LocationUnknown{"the answer nests deeper than 32 levels"};
    if (answer.is_discarded()) return LocationUnknown{"the answer is not JSON"};
    if (!answer.is_object()) return LocationUnknown{"the answer is not a JSON object"};
    if (auto error = ReportedError(answer)) return *std::move(error);
    LocationFields fields;
    for (const auto& [field, names] : kFieldNames) {
        for (const std::string_view name : names) {
            if (auto text = MemberText(answer, name)) {
                fields.*field = std::move(*text);
                break;
            }
        }
    }
    if (auto number = MemberText(answer, kNetworkNumberName)) {
        // A bare number is an AS number all the same.
        if (number->find_first_not_of("0123456789") == std::string::npos) *number = "AS" + *number;
        if (fields.network.empty()) {
            fields.network = std::move(*number);
        } else if (fields.network.rfind(*number, 0) != 0) {
            fields.network = *number + " " + fields.network;
        }
    }
    if (fields == LocationFields{}) return LocationUnknown{"the answer names no place"};
    return fields;
}

}  // namespace tovrin::app
