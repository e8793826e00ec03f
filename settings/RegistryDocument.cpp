/*
 * Turns the bytes of a .reg settings file into a RegistryDocument and back into text.
 * ParseRegistryFile checks the size, Decode settles the encoding and yields UTF-8, and Parser
 * walks that text line by line, merging repeated keys and values as it goes. A failure ends the
 * parse with a line number and a reason, and no partial document gets out. SerializeRegistryFile
 * writes keys and values in document order, choosing for each value the most readable form that
 * keeps its bytes exactly. Comments and blank lines are skipped in reading, so they do not survive
 * a read followed by a write.
 */
#include "settings/RegistryDocument.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/HexDigit.h"
#include "platform/TextTrim.h"
#include "platform/Utf16.h"
#include "settings/RegistryText.h"

namespace tovrin::settings {
namespace {

// The first part of a key path must be one of these in full, in any ASCII case; short forms such
// as HKCU are refused by IsValidKeyPath.
constexpr std::string_view kRootKeys[] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG",
};
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kHexLineWidth = 80;  // regedit's, the trailing backslash included
constexpr std::string_view kHexContinuationIndent = "  ";
// Eight digits fill 32 bits, so the shifts in ParseHexNumber cannot push a digit out of the value.
constexpr std::size_t kMostHexDigitsOfNumber = 8;
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) noexcept {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimLeadingBlanks(std::string_view text) noexcept {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// Makes the keys of the parser's value index. Two names must fold to the same string exactly when
// EqualsIgnoringCase matches them, or a key would merge values differently once it has an index.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = AsciiLower(c);
    return folded;
}

// Key paths looked up without regard to ASCII case, where they lie in the
// text; lowered byte by byte as EqualsIgnoringCase lowers them, mixed eight bytes a step.
struct FoldedHash {
    // Paths that FoldedEqual calls equal must hash alike, hence the lowering of each byte before
    // it is mixed in.
    std::size_t operator()(std::string_view text) const noexcept {
        constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
        // Starting from the length keeps apart texts whose blocks come out the same number, such
        // as "a" and a NUL followed by "a".
        std::uint64_t hash = text.size();
        for (std::size_t at = 0; at < text.size(); at += sizeof(std::uint64_t)) {
            std::uint64_t block = 0;
            const std::size_t end = std::min(at + sizeof block, text.size());
            for (std::size_t i = at; i < end; ++i) {
                block = (block << 8) | static_cast<unsigned char>(AsciiLower(text[i]));
            }
            // The multiplication carries differences towards the high bits; the shift below brings
            // them back down to the low ones.
            hash = (hash ^ block) * kMultiplier;
            hash ^= hash >> 29;
        }
        return static_cast<std::size_t>(hash);
    }
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsIgnoringCase(a, b); }
};

// One to eight hex digits and nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits) noexcept {
    // Both limits matter: no digits would otherwise read as 0, and a ninth digit would overflow.
    // "1f" gives 1, then 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > kMostHexDigitsOfNumber) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Lines are cut at LF, and quoted text may not hold CR or NUL, so text with one of the three has
// no quoted form.
bool HasLineBreakOrNul(std::string_view text) noexcept {
    // A loop, not find_first_of, which searches its set once for every byte.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

// ---------------------------------------------------------------- decoding

// Valid UTF-8: the file's own bytes where they are UTF-8 already, so a large
// file is not copied, or else the text decoded from UTF-16.
// The file's text: decoded into a string of its own (UTF-16), or the file's
// own bytes (UTF-8). No view into `decoded` is kept here, as a move of a
// short string moves its bytes.
struct DecodedText {
    std::string decoded;
    std::string_view undecoded;
    bool isDecoded = false;
    std::optional<RegistryParseError> error;

    // The view is made anew at each call, so it stays right after the struct has been moved. It
    // holds only as long as this object and, for UTF-8 input, the caller's bytes.
    [[nodiscard]] std::string_view Text() const noexcept {
        return isDecoded ? std::string_view(decoded) : undecoded;
    }
};

DecodedText Failed(std::size_t line, std::string reason) {
    return {{}, {}, false, RegistryParseError{line, std::move(reason)}};
}

// Takes the bytes after the byte-order mark. Lines are counted while decoding, so a failure names
// the line it stands on.
DecodedText DecodeUtf16Le(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t line = 1;
    for (std::size_t offset = 0; offset < bytes.size();) {
        if (bytes.size() - offset < 2) return Failed(line, "the UTF-16 text ends in the middle of a character");
        char32_t c = Utf16LeUnitAt(bytes, offset);
        offset += 2;
        if (IsHighSurrogate(c)) {
            // The length is tested first, as the second unit may be read only when two bytes are
            // left. A high surrogate at the very end therefore fails here.
            if (bytes.size() - offset < 2 || !IsLowSurrogate(Utf16LeUnitAt(bytes, offset))) {
                return Failed(line, "the UTF-16 text has a broken surrogate pair");
            }
            // The units D83D DE00, for example, become the one character U+1F600.
            c = CombineSurrogates(c, Utf16LeUnitAt(bytes, offset));
            offset += 2;
        } else if (IsLowSurrogate(c)) {
            return Failed(line, "the UTF-16 text has a broken surrogate pair");
        }
        if (c == U'\n') ++line;
        AppendUtf8(text, c);
    }
    return {std::move(text), {}, true, std::nullopt};
}

// Only validates: the result is a view of the same bytes. Lines are counted only on failure, which
// spares good files a second count.
DecodedText DecodeUtf8(std::string_view bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // Settings files are ASCII nearly throughout: those bytes need no decoding.
        if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
            ++offset;
            continue;
        }
        // Success must move the offset past the whole character, as nothing else in this branch
        // advances the loop.
        if (!DecodeUtf8At(bytes, offset)) {
            const std::string_view before = bytes.substr(0, offset);
            const auto line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
            return Failed(line, "the text is not valid UTF-8");
        }
    }
    return {{}, bytes, false, std::nullopt};
}

// Text without a mark is taken for UTF-8. The bytes FE and FF never occur in valid UTF-8, so the
// UTF-16 marks cannot be mistaken for the start of such a file.
DecodedText Decode(std::string_view bytes) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
    constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
    if (bytes.starts_with(kUtf16LeMark)) return DecodeUtf16Le(bytes.substr(kUtf16LeMark.size()));
    if (bytes.starts_with(kUtf16BeMark)) return Failed(1, "UTF-16 big-endian text is not supported; save it as UTF-8");
    // Left in place, the mark would become part of the first line, which then would not equal the
    // header.
    if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    return DecodeUtf8(bytes);
}

// ----------------------------------------------------------------- parsing

// Leaves the parse through the one catch in Parser::Run.
struct LineFailure {
    std::string reason;
};

// Good for one Run: the position only moves forward and the finished document is moved out. It
// keeps views of the text, which must stay alive until Run returns.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    RegistryParseResult Run() {
        try {
            std::string_view line;
            // Blanks around the header are forgiven, a difference in case is not.
            if (!NextLine(line) || TrimBlanks(line) != kRegistryFileHeader) {
                line_ = 1;
                throw LineFailure{"the first line is not \"" + std::string(kRegistryFileHeader) + "\""};
            }
            while (NextLine(line)) {
                const std::string_view trimmed = TrimBlanks(line);
                if (trimmed.empty() || trimmed.front() == ';') continue;
                if (trimmed.front() == '[') {
                    KeyLine(trimmed);
                } else if (trimmed.front() == '"' || trimmed.front() == '@') {
                    ValueLine(trimmed);
                } else {
                    throw LineFailure{"the line is neither a [key], a \"name\"=value, a ;comment nor blank"};
                }
            }
        } catch (const LineFailure& failure) {
            // The count stands at the line read last, so an error in a continued hex list names
            // the continuation line, not the one where the value began.
            return RegistryParseError{line_, failure.reason};
        }
        // A member is not moved from by a plain return; without the move every key and value would
        // be copied.
        return std::move(document_);
    }

private:
    // Accepts both LF and CR LF. For "a\r\nb" the first call cuts at 2, drops the CR and moves to
    // 3; the second yields "b" and moves to 5, past the end, so the third returns false. A final
    // line end does not make an extra empty line.
    bool NextLine(std::string_view& line) {
        if (position_ >= text_.size()) return false;
        const std::size_t end = std::min(text_.find('\n', position_), text_.size());
        line = text_.substr(position_, end - position_);
        if (line.ends_with('\r')) line.remove_suffix(1);
        position_ = end + 1;
        ++line_;
        return true;
    }

    void KeyLine(std::string_view line) {
        // The length test keeps the subtraction of 2 below from wrapping around on a lone "[".
        if (line.size() < 2 || line.back() != ']') throw LineFailure{"a key line must end with \"]\""};
        const std::string_view path = line.substr(1, line.size() - 2);
        if (path.starts_with('-')) throw LineFailure{"removing a key with [-...] is not supported here"};
        if (!IsValidKeyPath(path)) {
            throw LineFailure{"the key must be a root key such as HKEY_CURRENT_USER followed by names "
                              "separated by single backslashes"};
        }
        // A repeated key reopens the first one, in any ASCII case: later values join it, and its
        // place and first spelling stay.
        if (const auto found = keyIndex_.find(path); found != keyIndex_.end()) {
            currentKey_ = found->second;
            return;
        }
        currentKey_ = document_.keys.size();
        document_.AddKey(std::string(path));
        // The index holds the path as it lies in the text, not the document's copy, whose
        // characters may move when the key list grows.
        keyIndex_.emplace(path, *currentKey_);
    }

    // Expects a trimmed line that starts with a quote or "@". Both "@" and an empty quoted name
    // give the empty name, so they address the same value.
    void ValueLine(std::string_view line) {
        if (!currentKey_) throw LineFailure{"a value must come after the [key] line it belongs to"};
        std::string name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            name = Quoted(line, "name");
        }
        line = TrimLeadingBlanks(line);
        if (!line.starts_with('=')) throw LineFailure{"\"=\" must follow the value's name"};
        line = TrimLeadingBlanks(line.substr(1));
        // May read further lines when a hex list is continued, so the main loop resumes after the
        // last of them.
        RegistryData data = Data(line);

        RegistryKey& key = document_.keys[*currentKey_];
        if (const auto found = FindValue(*currentKey_, name)) {
            // The last data wins, while the value keeps its place and the spelling it had first.
            key.values[*found].data = std::move(data);
            return;
        }
        key.values.push_back(RegistryValue{std::move(name), std::move(data)});
        // An index, once made, must take in each new value, because FindValue then trusts it
        // alone.
        if (const auto index = valueIndex_.find(*currentKey_); index != valueIndex_.end()) {
            index->second.emplace(Folded(key.values.back().name), key.values.size() - 1);
        } else if (key.values.size() >= kValuesSearchedInTurn) {
            auto& made = valueIndex_[*currentKey_];
            // Names here are already distinct, as each was looked up before it was added, so no
            // entry is turned away and positions match the list.
            for (std::size_t i = 0; i < key.values.size(); ++i) made.emplace(Folded(key.values[i].name), i);
        }
    }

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

    // Chooses the kind by its prefix, in any ASCII case. Each kind must use up the whole line; a
    // ;comment after the data is an error.
    RegistryData Data(std::string_view rest) {
        if (rest.starts_with('"')) {
            const std::string text = Quoted(rest, "text");
            if (!TrimBlanks(rest).empty()) throw LineFailure{"unexpected characters after the quoted text"};
            // The text "A" becomes the bytes 41 00 and, with the terminator, 41 00 00 00.
            std::string bytes = Utf8ToUtf16Le(text);
            bytes.append(2, '\0');  // the terminating NUL, as Windows stores it
            return RegistryData{RegistryType::String, std::move(bytes)};
        }
        if (StartsWithIgnoringCase(rest, "dword:")) {
            // "dword:10" is hexadecimal and means 16, with leading zeros optional.
            const auto value = ParseHexNumber(TrimBlanks(rest.substr(6)));
            if (!value) throw LineFailure{"dword: must be followed by one to eight hex digits"};
            return DwordData(*value);
        }
        if (StartsWithIgnoringCase(rest, "hex")) {
            rest.remove_prefix(3);
            // Plain hex: is binary. In hex(n): the number is taken as the type without a check
            // against known ones.
            RegistryType type = RegistryType::Binary;
            if (rest.starts_with('(')) {
                const auto close = rest.find(')');
                // The search result is at least 1, as the bracket itself stands at 0. For "hex()"
                // it leaves no digits, which ParseHexNumber refuses.
                const auto number =
                    close == std::string_view::npos ? std::nullopt : ParseHexNumber(rest.substr(1, close - 1));
                if (!number) throw LineFailure{"hex( must be followed by a type of one to eight hex digits and \")\""};
                type = static_cast<RegistryType>(*number);
                rest.remove_prefix(close + 1);
            }
            if (!rest.starts_with(':')) throw LineFailure{"\":\" must follow hex or hex(n)"};
            return RegistryData{type, HexList(rest.substr(1))};
        }
        if (rest.starts_with('-')) throw LineFailure{"removing a value with =- is not supported here"};
        throw LineFailure{"the value's data is of no known kind; expected \"text\", dword:, hex: or hex(n):"};
    }

    // Reads the quoted text at the start of `rest` and moves `rest` past its
    // closing quote.
    static std::string Quoted(std::string_view& rest, std::string_view what) {
        std::string text;
        std::size_t plainFrom = 1;  // the bytes since the last escape go over in one piece
        for (std::size_t i = 1; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '"') {
                text.append(rest.substr(plainFrom, i - plainFrom));
                rest.remove_prefix(i + 1);
                return text;
            }
            if (c == '\0' || c == '\r') throw LineFailure{"a NUL or CR character in the quoted " + std::string(what)};
            if (c == '\\') {
                text.append(rest.substr(plainFrom, i - plainFrom));
                ++i;
                // The end is tested first, so a backslash as the last character is reported and
                // nothing past the line is read.
                if (i == rest.size() || (rest[i] != '\\' && rest[i] != '"')) {
                    throw LineFailure{"a backslash in the quoted " + std::string(what) +
                                      " must be written \\\\, a quote \\\""};
                }
                // The loop's own step then passes over that character, so an escaped quote does
                // not close the text: "a\"b" is copied as a and then "b, three characters in all.
                plainFrom = i;  // the escaped character itself is kept
            }
        }
        throw LineFailure{"the quoted " + std::string(what) + " has no closing quote"};
    }

    std::string HexList(std::string_view segment) {
        std::string bytes;
        for (;;) {
            segment = TrimBlanks(segment);
            // Blanks are trimmed first, or a space after the backslash would hide it.
            const bool goesOn = segment.ends_with('\\');
            if (goesOn) segment.remove_suffix(1);
            HexBytes(segment, bytes);
            if (!goesOn) return bytes;
            // Continuation lines are taken straight from the text and never reach the main loop. A
            // blank one ends the list; a ;comment line fails as a bad entry.
            if (!NextLine(segment)) throw LineFailure{"the hex list goes on past the end of the file"};
        }
    }

    // "01,02,03" with blanks allowed around each byte; a trailing comma is
    // what regedit leaves before a line break.
    static void HexBytes(std::string_view segment, std::string& bytes) {
        for (;;) {
            const std::size_t comma = segment.find(',');
            const std::string_view item = TrimBlanks(segment.substr(0, comma));
            const bool last = comma == std::string_view::npos;
            // Emptiness is allowed only after the last comma or in a wholly empty segment: "01,"
            // gives one byte and "hex:" none, but "01,,02" fails.
            if (item.empty()) {
                if (last) return;
                throw LineFailure{"an empty place in the hex list"};
            }
            // A single digit is the whole byte: "f" gives 15, while "1f" gives 1 * 16 + 15 = 31.
            const int high = HexDigitValue(item.front());
            const int low = item.size() == 2 ? HexDigitValue(item.back()) : 0;
            if (item.size() > 2 || high < 0 || low < 0) {
                throw LineFailure{"a hex list entry is not a byte of one or two hex digits"};
            }
            bytes += static_cast<char>(item.size() == 2 ? high * 16 + low : high);
            if (last) return;
            segment.remove_prefix(comma + 1);
        }
    }

    std::string_view text_;
    // Where the next line starts; it may be one past the end after a last line without a line end.
    std::size_t position_ = 0;
    std::size_t line_ = 0;
    RegistryDocument document_;
    // A position, not a pointer, as adding a key may move the keys already there. Empty until the
    // first [key] line.
    std::optional<std::size_t> currentKey_;
    // Keeps merging repeated keys and values linear, however many a hostile
    // file has. The key paths are views into the text, which outlives the parse.
    std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> keyIndex_;
    // A key's values are indexed only once it has this many: most keys hold
    // one or two, which a look at each finds sooner than a table.
    static constexpr std::size_t kValuesSearchedInTurn = 16;
    // From a key's position in the document to its folded value names and their positions in its
    // list. Keys below the limit have no entry.
    std::unordered_map<std::size_t, std::unordered_map<std::string, std::size_t>> valueIndex_;
};

// ------------------------------------------------------------- serializing

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // The counterpart of Quoted, which accepts these two escapes and no others.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// The digits come out lowest first and are padded before being reversed: 0x1f with eight digits is
// collected as "f1000000" and written as "0000001f". Zero still yields one digit.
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
    if (data.type != RegistryType::String || data.bytes.size() < 2 || data.bytes.size() % 2 != 0 ||
        !data.bytes.ends_with(std::string_view("\0\0", 2))) {
        return std::nullopt;
    }
    // Only the last NUL is taken off. Another one before it stays in the text and is caught below,
    // so such data goes out as a hex list with all its bytes.
    auto text = Utf16LeToUtf8(std::string_view(data.bytes).substr(0, data.bytes.size() - 2));
    if (!text || HasLineBreakOrNul(*text)) return std::nullopt;
    return text;
}

// The line comes in with the name and the hex prefix already on it, as they count towards the
// width.
void AppendHexList(std::string& out, std::string line, std::string_view bytes) {
    std::size_t bytesOnLine = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool last = i + 1 == bytes.size();
        // "xx," and, should the line end after it, the backslash that says it goes on.
        const std::size_t room = last ? 2 : 4;
        // At least one byte goes on a line, however long the name. After "a"=hex:, 8 characters,
        // 23 bytes make 77; another with its comma and backslash would make 81, so the line breaks
        // there.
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
    // With no bytes this is just the prefix, which reads back as empty data.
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
    // Number data of another length does not fit dword: and falls through to the hex( form, which
    // keeps its type and bytes.
    if (data.type == RegistryType::Dword && data.bytes.size() == 4) {
        std::uint32_t number = 0;
        // The highest byte is at the end, so the loop runs from 3 down to 0: 10 00 00 00 gives
        // 0x10.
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

// Stores the lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
RegistryData DwordData(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return RegistryData{RegistryType::Dword, std::move(bytes)};
}

// The pointer lasts only until the list of values changes.
const RegistryValue* RegistryKey::FindValue(std::string_view name) const noexcept {
    for (const RegistryValue& value : values) {
        if (EqualsIgnoringCase(value.name, name)) return &value;
    }
    return nullptr;
}

// Returns whether anything changed, so equal data leaves the key untouched. An existing value
// keeps the spelling of its name.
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

const RegistryKey* RegistryDocument::FindKey(std::string_view path) const noexcept {
    for (const RegistryKey& key : keys) {
        if (EqualsIgnoringCase(key.path, path)) return &key;
    }
    return nullptr;
}

RegistryKey* RegistryDocument::FindKey(std::string_view path) noexcept {
    // Casting const away is allowed here because this overload runs only on a document that is not
    // const.
    return const_cast<RegistryKey*>(std::as_const(*this).FindKey(path));
}

// A key also exists when only a key below it is listed. The character after the prefix must be a
// backslash, so "HKEY_CURRENT_USER\Soft" is not found through "HKEY_CURRENT_USER\Software".
bool RegistryDocument::KeyExists(std::string_view path) const noexcept {
    return std::any_of(keys.begin(), keys.end(), [&](const RegistryKey& key) {
        return StartsWithIgnoringCase(key.path, path) &&
               (key.path.size() == path.size() || key.path[path.size()] == '\\');
    });
}

// Checks neither the path nor for a duplicate; that is up to the caller. The reference lasts until
// the next key is added.
RegistryKey& RegistryDocument::AddKey(std::string path) {
    keys.push_back(RegistryKey{std::move(path), {}});
    return keys.back();
}

bool IsValidKeyPath(std::string_view path) noexcept {
    if (HasLineBreakOrNul(path)) return false;
    // Without a backslash the whole path is the root, so a root key alone is valid.
    const std::string_view root = path.substr(0, path.find('\\'));
    if (std::none_of(std::begin(kRootKeys), std::end(kRootKeys),
                     [&](std::string_view known) { return EqualsIgnoringCase(root, known); })) {
        return false;
    }
    return !path.ends_with('\\') && std::adjacent_find(path.begin(), path.end(), [](char a, char b) {
                                         return a == '\\' && b == '\\';
                                     }) == path.end();
}

// The empty name passes, as it stands for "@"; quotes and backslashes pass because writing escapes
// them.
bool IsValidValueName(std::string_view name) noexcept { return !HasLineBreakOrNul(name); }

RegistryParseResult ParseRegistryFile(std::string_view bytes) {
    if (bytes.size() > kLargestSettingsFile) {
        return RegistryParseError{0, "it is larger than " + std::to_string(kLargestSettingsFile) + " bytes"};
    }
    // No bytes at all mean an empty registry, while a file with any content must have the header.
    if (bytes.empty()) return RegistryDocument{};
    DecodedText decoded = Decode(bytes);
    if (decoded.error) return *decoded.error;
    // The decoded text must outlive Run, whose parser only views it. The document returned owns
    // its strings.
    return Parser(decoded.Text()).Run();
}

// The result is UTF-8 without a byte-order mark and with CR LF line ends. Paths and names are not
// checked here, so they must already satisfy IsValidKeyPath and IsValidValueName to be read back.
std::string SerializeRegistryFile(const RegistryDocument& document) {
    std::string out(kRegistryFileHeader);
    out += kLineEnd;
    out += kLineEnd;
    for (const RegistryKey& key : document.keys) {
        out += '[';
        out += key.path;
        out += ']';
        out += kLineEnd;
        for (const RegistryValue& value : key.values) AppendValue(out, value);
        out += kLineEnd;
    }
    return out;
}

}  // namespace tovrin::settings
