/*
 * Turns decoded settings text into a RegistryDocument and writes a document back out as text.
 * Parsing decodes the bytes, then has ScanRegistryText call a DocumentBuilder in file order: a Key
 * call picks the key that the Value calls after it fill, and repeats merge into what is already
 * there. An error from decoding or scanning is returned in place of the document, so a half-built
 * one never gets out. Serializing keeps the stored order and picks for each value the most
 * readable form that can carry its bytes exactly.
 */
#include "settings/posix/RegistryDocument.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/TextTrim.h"
#include "settings/posix/RegistryScan.h"
#include "settings/RegistryText.h"

namespace tovrin::settings {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kHexLineWidth = 80;  // regedit's, the trailing backslash included
constexpr std::string_view kHexContinuationIndent = "  ";
constexpr char kHexDigits[] = "0123456789abcdef";

// Makes the names used in a key's value table, so that plain string hashing and equality there
// find the same value as the case-blind search in turn.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = AsciiLower(c);
    return folded;
}

bool HasLineBreakOrNul(std::string_view text) noexcept {
    // A loop, not find_first_of, which searches its set once for every byte.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

// Goes with FoldedEqual: paths that compare equal must hash alike, or a repeated key would be
// missed and added a second time.
struct FoldedHash {
    std::size_t operator()(std::string_view text) const noexcept {
        return static_cast<std::size_t>(FoldedPathHash(text));
    }
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsIgnoringCase(a, b); }
};


// ----------------------------------------------------------------- parsing

// Every key and value as strings of their own, repeated ones merged; with a
// top key, only the keys at or below it.
class DocumentBuilder final : public RegistryScanSink {
public:
    explicit DocumentBuilder(std::optional<std::string_view> top = std::nullopt) : top_(top) {}

    void Key(std::string_view path) override {
        skipping_ = top_ && !IsAtOrBelow(path, *top_);
        if (skipping_) return;
        if (const auto found = keyIndex_.find(path); found != keyIndex_.end()) {
            currentKey_ = found->second;
            return;
        }
        // Taken before AddKey, this is the position the new key will have. An index stays right
        // when the vector of keys grows, where a pointer would not.
        currentKey_ = document_.keys.size();
        document_.AddKey(std::string(path));
        // The scan's own view is the table's key, not one into the new key's string, which may
        // move when the vector grows.
        keyIndex_.emplace(path, currentKey_);
    }

    void Value(const RawValue& raw) override {
        if (skipping_) return;
        std::string name = DecodeValueName(raw.name);
        RegistryData data = DecodeValueData(raw.data);
        // The scan refuses a value before the first key, so a key has been added by now and
        // currentKey_ names it.
        RegistryKey& key = document_.keys[currentKey_];
        if (const auto found = FindValue(currentKey_, name)) {
            // The later data wins, but the value keeps its first place and the first spelling of
            // its name.
            key.values[*found].data = std::move(data);
            return;
        }
        key.values.push_back(RegistryValue{std::move(name), std::move(data)});
        // FindValue asks only the table once a key has one, so each new value must go in, or its
        // repeat would be appended as a second value.
        if (const auto index = valueIndex_.find(currentKey_); index != valueIndex_.end()) {
            index->second.emplace(Folded(key.values.back().name), key.values.size() - 1);
        } else if (key.values.size() >= kValuesSearchedInTurn) {
            // Built when the sixteenth value has been appended, and from all sixteen; a key with
            // fifteen is still searched in turn.
            auto& made = valueIndex_[currentKey_];
            for (std::size_t i = 0; i < key.values.size(); ++i) made.emplace(Folded(key.values[i].name), i);
        }
    }

    // Gives the document away, so it is called once, after the scan has ended without an error.
    RegistryDocument Take() { return std::move(document_); }

private:
    // Where the current key holds a value of that name: among a few, looked
    // at in turn; among more, through the key's index.
    std::optional<std::size_t> FindValue(std::size_t keyAt, std::string_view name) const {
        const std::vector<RegistryValue>& values = document_.keys[keyAt].values;
        if (const auto index = valueIndex_.find(keyAt); index != valueIndex_.end()) {
            const auto found = index->second.find(Folded(name));
            if (found == index->second.end()) return std::nullopt;
            return found->second;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (EqualsIgnoringCase(values[i].name, name)) return i;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> top_;
    bool skipping_ = false;  // the current key is not kept, nor its values
    RegistryDocument document_;
    std::size_t currentKey_ = 0;
    // Keeps merging repeated keys and values linear, however many a hostile
    // file has. The key paths are views into the text, which outlives the parse.
    std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> keyIndex_;
    // A key's values are indexed only once it has this many: most keys hold
    // one or two, which a look at each finds sooner than a table.
    static constexpr std::size_t kValuesSearchedInTurn = 16;
    std::unordered_map<std::size_t, std::unordered_map<std::string, std::size_t>> valueIndex_;
};

// ------------------------------------------------------------- serializing

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // The reverse of what the scan's Quoted undoes: C:\a goes out as "C:\\a". Line breaks are
        // not escaped, so the caller must not pass any.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Collects the digits lowest first and appends them reversed: 31 with eight digits gives "f1",
// padded to "f1000000", written as 0000001f. Zero still gets one digit.
void AppendHexNumber(std::string& out, std::uint32_t value, std::size_t minimumDigits) {
    std::string digits;
    do {
        digits += kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (digits.size() < minimumDigits) digits += '0';
    out.append(digits.rbegin(), digits.rend());
}

// The text of REG_SZ data when quoted text can carry it exactly.
std::optional<std::string> QuotableText(const RegistryData& data) {
    // Reading quoted text puts back exactly one terminating NUL, so only data that has it may be
    // quoted: 41 00 00 00 becomes "A", while 41 00 alone goes out as hex(1):41,00.
    if (data.type != RegistryType::String || data.bytes.size() < 2 || data.bytes.size() % 2 != 0 ||
        !data.bytes.ends_with(std::string_view("\0\0", 2))) {
        return std::nullopt;
    }
    auto text = Utf16LeToUtf8(std::string_view(data.bytes).substr(0, data.bytes.size() - 2));
    // Data with a second terminator decodes to text with a NUL in it and is turned away here, to
    // be written as hex.
    if (!text || HasLineBreakOrNul(*text)) return std::nullopt;
    return text;
}

// `line` comes in with the name and "hex:" already on it, so they count towards the width. Without
// any bytes it is written as it is, which reads back as empty data.
void AppendHexList(std::string& out, std::string line, std::string_view bytes) {
    std::size_t bytesOnLine = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool last = i + 1 == bytes.size();
        // "xx," and, should the line end after it, the backslash that says it goes on.
        const std::size_t room = last ? 2 : 4;
        // A line takes at least one byte, however long the name. A continuation line holds 25:
        // with 24 it is 2 + 72 = 74 wide and 78 fits, with 25 it is 77 and 81 does not, unless the
        // byte is the last, needing only 79.
        if (bytesOnLine > 0 && line.size() + room > kHexLineWidth) {
            out += line;
            out += '\\';
            out += kLineEnd;
            line = kHexContinuationIndent;
            bytesOnLine = 0;
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        line += kHexDigits[byte >> 4];
        line += kHexDigits[byte & 0xF];
        if (!last) line += ',';
        ++bytesOnLine;
    }
    out += line;
    out += kLineEnd;
}

void AppendValue(std::string& out, const RegistryValue& value) {
    std::string line;
    if (value.name.empty()) {
        line = "@";
    } else {
        AppendQuoted(line, value.name);
    }
    line += '=';
    const RegistryData& data = value.data;
    if (const auto text = QuotableText(data)) {
        AppendQuoted(line, *text);
        out += line;
        out += kLineEnd;
        return;
    }
    // Data of another length falls through to hex(n), since dword: stands for a 32-bit number and
    // would lose the length.
    if (data.type == RegistryType::Dword && data.bytes.size() == 4) {
        std::uint32_t number = 0;
        // The bytes are little-endian, so the loop runs from the last to the first: 1f 00 00 00
        // gives 0x1f.
        for (std::size_t i = 4; i-- > 0;) number = (number << 8) | static_cast<unsigned char>(data.bytes[i]);
        line += "dword:";
        AppendHexNumber(line, number, 8);
        out += line;
        out += kLineEnd;
        return;
    }
    if (data.type == RegistryType::Binary) {
        line += "hex:";
    } else {
        line += "hex(";
        AppendHexNumber(line, static_cast<std::uint32_t>(data.type), 1);
        line += "):";
    }
    AppendHexList(out, std::move(line), data.bytes);
}

}  // namespace

const RegistryValue* RegistryKey::FindValue(std::string_view name) const noexcept {
    for (const RegistryValue& value : values) {
        if (EqualsIgnoringCase(value.name, name)) return &value;
    }
    return nullptr;
}

// An existing value keeps the spelling of its name; equal data is left alone and reported as no
// change.
bool RegistryKey::SetValue(std::string_view name, const RegistryData& data) {
    for (RegistryValue& value : values) {
        if (!EqualsIgnoringCase(value.name, name)) continue;
        if (value.data == data) return false;
        value.data = data;
        return true;
    }
    values.push_back(RegistryValue{std::string(name), data});
    return true;
}

bool RegistryKey::RemoveValue(std::string_view name) {
    return std::erase_if(values, [name](const RegistryValue& value) { return EqualsIgnoringCase(value.name, name); }) > 0;
}

const RegistryKey* RegistryDocument::FindKey(std::string_view path) const noexcept {
    for (const RegistryKey& key : keys) {
        if (EqualsIgnoringCase(key.path, path)) return &key;
    }
    return nullptr;
}

RegistryKey* RegistryDocument::FindKey(std::string_view path) noexcept {
    // The cast only takes back the const added on this line, as this overload runs on a document
    // that may be changed.
    return const_cast<RegistryKey*>(std::as_const(*this).FindKey(path));
}

// For the top A\B, the path a\b\c passes, while A\Bc fails as its fourth byte is no backslash.
bool IsAtOrBelow(std::string_view path, std::string_view top) noexcept {
    // The byte that must end the top or follow it turns most other keys
    // away before their texts are compared.
    return path.size() >= top.size() && (path.size() == top.size() || path[top.size()] == '\\') &&
           EqualsIgnoringCase(path.substr(0, top.size()), top);
}

bool RegistryDocument::KeyExists(std::string_view path) const noexcept {
    // With only HKEY_CURRENT_USER\Software\tovrin in the document, HKEY_CURRENT_USER\Software
    // exists here although FindKey gives null for it.
    return std::any_of(keys.begin(), keys.end(), [&](const RegistryKey& key) { return IsAtOrBelow(key.path, path); });
}

// The reference, like any pointer from FindKey, may dangle after the next AddKey.
RegistryKey& RegistryDocument::AddKey(std::string path) {
    keys.push_back(RegistryKey{std::move(path), {}});
    return keys.back();
}

namespace {

RegistryParseResult ParseText(std::string_view text, std::optional<std::string_view> top) {
    DocumentBuilder builder(top);
    if (auto error = ScanRegistryText(text, builder)) return *std::move(error);
    return builder.Take();
}

RegistryParseResult ParseBytes(std::string_view bytes, std::optional<std::string_view> top) {
    // Must come before the scan, which refuses text without the header line.
    if (bytes.empty()) return RegistryDocument{};
    // Has to live until ParseText returns, as the builder's table holds views into its text; the
    // document itself has strings of its own.
    const RegistryFileText text = DecodeRegistryFile(bytes);
    if (text.error) return *text.error;
    return ParseText(text.Text(), top);
}

}  // namespace

RegistryParseResult ParseRegistryFile(std::string_view bytes) { return ParseBytes(bytes, std::nullopt); }

RegistryParseResult ParseRegistryFileBelow(std::string_view bytes, std::string_view top) {
    return ParseBytes(bytes, top);
}

RegistryParseResult ParseRegistryText(std::string_view text) { return ParseText(text, std::nullopt); }

RegistryDocument KeysBelow(RegistryDocument&& document, std::string_view top) {
    RegistryDocument below;
    for (RegistryKey& key : document.keys) {
        // Keys that match are left behind as moved-from entries, so the caller should not read
        // `document` afterwards.
        if (IsAtOrBelow(key.path, top)) below.keys.push_back(std::move(key));
    }
    return below;
}

std::string SerializeRegistryFile(const RegistryDocument& document) {
    std::string out(kRegistryFileHeader);
    out += kLineEnd;
    out += kLineEnd;
    for (const RegistryKey& key : document.keys) {
        out += '[';
        // Written as it is, with single backslashes: key lines know no escapes, unlike quoted
        // names and text.
        out += key.path;
        out += ']';
        out += kLineEnd;
        for (const RegistryValue& value : key.values) AppendValue(out, value);
        out += kLineEnd;
    }
    return out;
}

}  // namespace tovrin::settings
