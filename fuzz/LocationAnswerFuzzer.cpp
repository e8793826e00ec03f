// Feeds arbitrary bodies to ReadLocationAnswer (app/LocationAnswer.h), as a
// location service, or anyone on the way of a plain request, may send them.
// Whatever comes in, the location is either unknown, for a reason without
// control characters, or a place whose fields are each at most
// kLocationFieldBytes of valid UTF-8 with no control, direction or invisible
// format character left raw; the lines made of it are as clean.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "app/LocationAnswer.h"
#include "app/LocationText.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "location_answer_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// Valid UTF-8 without C0, DEL, C1, or the marks and overrides that turn text around.
bool IsCleanText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                         : (lead & 0xF8) == 0xF0   ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
            (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin::app;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const LocationReading reading = ReadLocationAnswer(body);
    if (const auto* unknown = std::get_if<LocationUnknown>(&reading)) {
        Check(!unknown->why.empty(), "an unknown location without a reason");
        Check(IsCleanText(unknown->why), "the reason carries raw controls");
    } else {
        const auto& fields = std::get<LocationFields>(reading);
        Check(!(fields == LocationFields{}), "a place with no field");
        for (const std::string* field : {&fields.country, &fields.region, &fields.city, &fields.network}) {
            Check(IsCleanText(*field), "a field carries raw controls or broken UTF-8");
        }
        Check(fields.country.size() <= kLocationFieldBytes && fields.region.size() <= kLocationFieldBytes &&
                  fields.city.size() <= kLocationFieldBytes,
              "a place field past its bound");
        // The network may be an AS number and a name, each bounded.
        Check(fields.network.size() <= 2 * kLocationFieldBytes + 1, "the network past its bound");
    }
    const std::string line = LocationLine(reading);
    Check(IsCleanText(line), "the tooltip's line carries raw controls");
    Check(line.size() <= 5 * kLocationFieldBytes + 3 * 2 + 1, "the tooltip's line is unbounded");
    const auto notice = WithLocation({"t", "From a to b"}, reading);
    Check(notice.body.rfind("From a to b\nNow: ", 0) == 0, "the notice lost its first line");
    return 0;
}
