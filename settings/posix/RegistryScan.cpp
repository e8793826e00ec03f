/*
 * Decodes a settings file to UTF-8 and walks the text line by line, checking it and handing a sink
 * raw views of each key and value. The views point into the scanned text, which must outlive their
 * use. Checking and decoding share one set of functions: Quoted, HexList and Data only check when
 * given a null target, and DecodeValueData runs Data again with a real one, so values that nobody
 * decodes are never built. The first failure is thrown as a LineFailure, which Scanner::Run turns
 * into an error with its line. DecodeValueName and DecodeValueData expect only text that a scan
 * has passed.
 */
#include "settings/posix/RegistryScan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/HexDigit.h"
#include "base/TextTrim.h"
#include "base/Utf16.h"
#include "settings/RegistryText.h"

namespace tovrin::settings {
namespace {

// Eight digits of four bits fill the 32-bit result, so ParseHexNumber never shifts a digit out.
constexpr std::size_t kMostHexDigitsOfNumber = 8;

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

// The line at `position` without its line end; moves `position` past it.
bool TakeLine(std::string_view text, std::size_t& position, std::string_view& line) noexcept {
    // Text that ends with a line end gives no further empty line. After a last line without one,
    // `position` is one past the size, hence >= and not ==.
    if (position >= text.size()) return false;
    const std::size_t end = std::min(text.find('\n', position), text.size());
    line = text.substr(position, end - position);
    // Drops one CR at most; a CR anywhere else stays in the line for the checks to meet.
    if (line.ends_with('\r')) line.remove_suffix(1);
    position = end + 1;
    return true;
}

// ---------------------------------------------------------------- decoding

RegistryFileText Failed(std::size_t line, std::string reason) {
    return {{}, {}, false, RegistryParseError{line, std::move(reason)}};
}

// Makes new UTF-8 text and counts line feeds as it goes, so that a failure can name its line.
RegistryFileText DecodeUtf16Le(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t line = 1;
    for (std::size_t offset = 0; offset < bytes.size();) {
        if (bytes.size() - offset < 2) return Failed(line, "the UTF-16 text ends in the middle of a character");
        char32_t c = Utf16LeUnitAt(bytes, offset);
        offset += 2;
        if (IsHighSurrogate(c)) {
            // The size is tested first, so that a high surrogate at the very end does not lead to
            // a read past the bytes.
            if (bytes.size() - offset < 2 || !IsLowSurrogate(Utf16LeUnitAt(bytes, offset))) {
                return Failed(line, "the UTF-16 text has a broken surrogate pair");
            }
            // The units D83D DE00 join into the one character U+1F600; encoded one by one they
            // would give invalid UTF-8.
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

// Only checks: the result holds a view of `bytes`, not a copy, so the caller's bytes must outlive
// it.
RegistryFileText DecodeUtf8(std::string_view bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // Settings files are ASCII nearly throughout: eight such bytes a step,
        // none of which needs decoding.
        if (bytes.size() - offset >= sizeof(std::uint64_t)) {
            std::uint64_t block = 0;
            // Copied rather than read through a cast pointer, as `offset` need not be aligned for
            // eight bytes. The mask has the same bit in every byte, so the byte order does not
            // matter.
            std::memcpy(&block, bytes.data() + offset, sizeof block);
            if ((block & kHighBits) == 0) {
                offset += sizeof block;
                continue;
            }
        }
        // Reached when a block holds a byte of 0x80 or more, or fewer than eight bytes are left:
        // ASCII bytes then go one at a time up to the next character that needs decoding.
        if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
            ++offset;
            continue;
        }
        if (!DecodeUtf8At(bytes, offset)) {
            const std::string_view before = bytes.substr(0, offset);
            // Lines are counted only once a failure is known, so valid text is not searched for
            // line feeds.
            const auto line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
            return Failed(line, "the text is not valid UTF-8");
        }
    }
    return {{}, bytes, false, std::nullopt};
}

// ------------------------------------------------------- values, checked and decoded

// Leaves the scan through the one catch in Scanner::Run.
struct LineFailure {
    std::string reason;
};

// One to eight hex digits and nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits) noexcept {
    if (digits.empty() || digits.size() > kMostHexDigitsOfNumber) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// The bytes that end, escape or spoil quoted text.
constexpr auto kQuotedSpecial = [] {
    std::array<bool, 256> special{};
    // LF is not among them because lines are split at it before quoted text is looked at. CR is,
    // since only the one at a line's end has been dropped.
    for (const char c : {'"', '\\', '\0', '\r'}) special[static_cast<unsigned char>(c)] = true;
    return special;
}();

// Checks the quoted text at the start of `rest` and moves `rest` past its
// closing quote; `text`, when given, gets the text without its escapes.
void Quoted(std::string_view& rest, std::string_view what, std::string* text) {
    // Starts at 1, past the opening quote. For "a\"b" the backslash sends over a, plainFrom moves
    // to the escaped quote, and the closing quote sends over "b with that quote in front.
    std::size_t plainFrom = 1;  // the bytes since the last escape go over in one piece
    for (std::size_t i = 1; i < rest.size(); ++i) {
        // Most quoted bytes are plain: one look each.
        while (i < rest.size() && !kQuotedSpecial[static_cast<unsigned char>(rest[i])]) ++i;
        if (i == rest.size()) break;
        const char c = rest[i];
        if (c == '"') {
            if (text != nullptr) text->append(rest.substr(plainFrom, i - plainFrom));
            rest.remove_prefix(i + 1);
            return;
        }
        if (c == '\0' || c == '\r') throw LineFailure{"a NUL or CR character in the quoted " + std::string(what)};
        if (c == '\\') {
            if (text != nullptr) text->append(rest.substr(plainFrom, i - plainFrom));
            // Steps onto the escaped character, and the loop's own ++i then steps over it, so an
            // escaped quote does not end the text. A backslash at the end of the line fails too.
            ++i;
            if (i == rest.size() || (rest[i] != '\\' && rest[i] != '"')) {
                throw LineFailure{"a backslash in the quoted " + std::string(what) +
                                  " must be written \\\\, a quote \\\""};
            }
            plainFrom = i;  // the escaped character itself is kept
        }
    }
    throw LineFailure{"the quoted " + std::string(what) + " has no closing quote"};
}

// "01,02,03" with blanks allowed around each byte; a trailing comma is
// what regedit leaves before a line break.
void HexBytes(std::string_view segment, std::string* bytes) {
    for (;;) {
        const std::size_t comma = segment.find(',');
        const std::string_view item = TrimBlanks(segment.substr(0, comma));
        const bool last = comma == std::string_view::npos;
        // An empty last place is a trailing comma or an empty list and ends the segment; one in
        // the middle, as in 01,,02, is an error.
        if (item.empty()) {
            if (last) return;
            throw LineFailure{"an empty place in the hex list"};
        }
        const int high = HexDigitValue(item.front());
        // With one digit, low is 0 only to pass the check below: "f" gives 15, and "1f" gives 1 *
        // 16 + 15 = 31.
        const int low = item.size() == 2 ? HexDigitValue(item.back()) : 0;
        if (item.size() > 2 || high < 0 || low < 0) {
            throw LineFailure{"a hex list entry is not a byte of one or two hex digits"};
        }
        if (bytes != nullptr) *bytes += static_cast<char>(item.size() == 2 ? high * 16 + low : high);
        if (last) return;
        segment.remove_prefix(comma + 1);
    }
}

// `nextLine(segment)` gives the line a list goes on in, false past the end.
template <typename NextLine>
void HexList(std::string_view segment, NextLine&& nextLine, std::string* bytes) {
    for (;;) {
        // Blanks go first, so that a backslash followed by blanks still continues the list.
        segment = TrimBlanks(segment);
        const bool goesOn = segment.ends_with('\\');
        if (goesOn) segment.remove_suffix(1);
        HexBytes(segment, bytes);
        // Only the backslash continues a list. After a bare trailing comma it ends here, and the
        // next line is read as an entry of its own.
        if (!goesOn) return;
        if (!nextLine(segment)) throw LineFailure{"the hex list goes on past the end of the file"};
    }
}

// Checks the data at the start of `rest` (blanks before it trimmed); `data`,
// when given, gets it as Windows holds it.
template <typename NextLine>
void Data(std::string_view rest, NextLine&& nextLine, RegistryData* data) {
    if (rest.starts_with('"')) {
        std::string text;
        // Moves `rest` past the closing quote, so that whatever is left of the line can be checked
        // next.
        Quoted(rest, "text", data != nullptr ? &text : nullptr);
        if (!TrimBlanks(rest).empty()) throw LineFailure{"unexpected characters after the quoted text"};
        if (data != nullptr) {
            std::string bytes = Utf8ToUtf16Le(text);
            bytes.append(2, '\0');  // the terminating NUL, as Windows stores it
            *data = RegistryData{RegistryType::String, std::move(bytes)};
        }
        return;
    }
    if (StartsWithIgnoringCase(rest, "dword:")) {
        const auto value = ParseHexNumber(TrimBlanks(rest.substr(6)));
        if (!value) throw LineFailure{"dword: must be followed by one to eight hex digits"};
        if (data != nullptr) *data = DwordData(*value);
        return;
    }
    if (StartsWithIgnoringCase(rest, "hex")) {
        rest.remove_prefix(3);
        RegistryType type = RegistryType::Binary;
        if (rest.starts_with('(')) {
            const auto close = rest.find(')');
            // Without a closing bracket there is no number and the next line throws, so `close` is
            // a real position below. For (7):41 it is 2, the number is 7 and :41 is left.
            const auto number =
                close == std::string_view::npos ? std::nullopt : ParseHexNumber(rest.substr(1, close - 1));
            if (!number) throw LineFailure{"hex( must be followed by a type of one to eight hex digits and \")\""};
            // Any 32-bit number is kept as the type, named by RegistryType or not, so that
            // unfamiliar types survive being read and written again.
            type = static_cast<RegistryType>(*number);
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':')) throw LineFailure{"\":\" must follow hex or hex(n)"};
        if (data == nullptr) {
            HexList(rest.substr(1), nextLine, nullptr);
            return;
        }
        data->type = type;
        // HexBytes appends, so the list has to start from nothing.
        data->bytes.clear();
        HexList(rest.substr(1), nextLine, &data->bytes);
        return;
    }
    if (rest.starts_with('-')) throw LineFailure{"removing a value with =- is not supported here"};
    throw LineFailure{"the value's data is of no known kind; expected \"text\", dword:, hex: or hex(n):"};
}

// ----------------------------------------------------------------- the scan

class Scanner {
public:
    Scanner(std::string_view text, RegistryScanSink& sink) : text_(text), sink_(sink) {}

    std::optional<RegistryParseError> Run() {
        try {
            std::string_view line;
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
            // line_ is the line read last, so a bad byte in a continued hex list is reported where
            // it stands, not where the value began. The sink may have had keys and values by then,
            // and its user must drop them.
            return RegistryParseError{line_, failure.reason};
        }
        return std::nullopt;
    }

private:
    bool NextLine(std::string_view& line) {
        if (!TakeLine(text_, position_, line)) return false;
        ++line_;
        return true;
    }

    void KeyLine(std::string_view line) {
        if (line.size() < 2 || line.back() != ']') throw LineFailure{"a key line must end with \"]\""};
        // Everything between the outer brackets is the path, blanks included; only those outside
        // the brackets were trimmed.
        const std::string_view path = line.substr(1, line.size() - 2);
        if (path.starts_with('-')) throw LineFailure{"removing a key with [-...] is not supported here"};
        if (!IsValidKeyPath(path)) {
            throw LineFailure{"the key must be a root key such as HKEY_CURRENT_USER followed by names "
                              "separated by single backslashes"};
        }
        haveKey_ = true;
        sink_.Key(path);
    }

    void ValueLine(std::string_view line) {
        // Sinks rely on this: DocumentBuilder puts each value into the key it was told of last.
        if (!haveKey_) throw LineFailure{"a value must come after the [key] line it belongs to"};
        std::string_view name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            // Kept because Quoted moves `line` past the closing quote. The name is what lies
            // between here and that quote, with its escapes still in; for @ it stays empty.
            const char* const nameStart = line.data() + 1;
            Quoted(line, "name", nullptr);
            name = std::string_view(nameStart, static_cast<std::size_t>(line.data() - 1 - nameStart));
        }
        line = TrimLeadingBlanks(line);
        if (!line.starts_with('=')) throw LineFailure{"\"=\" must follow the value's name"};
        line = TrimLeadingBlanks(line.substr(1));
        // The data may run over several lines: each one the list takes moves this on to its end.
        const char* dataEnd = line.data() + line.size();
        Data(
            line,
            [&](std::string_view& segment) {
                if (!NextLine(segment)) return false;
                dataEnd = segment.data() + segment.size();
                return true;
            },
            nullptr);
        // Data got a copy of `line`, so this still points at the start. The span to dataEnd is one
        // piece of the text, with the line ends between its lines, which DecodeValueData splits
        // again.
        sink_.Value(RawValue{name, std::string_view(line.data(), static_cast<std::size_t>(dataEnd - line.data()))});
    }

    std::string_view text_;
    RegistryScanSink& sink_;
    std::size_t position_ = 0;
    // Counts the lines taken so far, which makes it the number of the current one, from 1.
    std::size_t line_ = 0;
    bool haveKey_ = false;
};

}  // namespace

RegistryFileText DecodeRegistryFile(std::string_view bytes) {
    // Comes before any decoding, so the size limit also bounds the work and the memory that
    // decoding takes.
    if (bytes.size() > kLargestSettingsFile) {
        return Failed(0, "it is larger than " + std::to_string(kLargestSettingsFile) + " bytes");
    }
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
    constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
    if (bytes.starts_with(kUtf16LeMark)) return DecodeUtf16Le(bytes.substr(kUtf16LeMark.size()));
    if (bytes.starts_with(kUtf16BeMark)) return Failed(1, "UTF-16 big-endian text is not supported; save it as UTF-8");
    // The mark must go, as the first line is compared with the header exactly. UTF-16 without its
    // mark also gets here and fails at that comparison.
    if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    return DecodeUtf8(bytes);
}

std::optional<RegistryParseError> ScanRegistryText(std::string_view text, RegistryScanSink& sink) {
    return Scanner(text, sink).Run();
}

// Each escape loses its backslash, so a\\b becomes a\b and the raw length is room enough.
std::string DecodeValueName(std::string_view rawName) {
    std::string name;
    name.reserve(rawName.size());
    for (std::size_t i = 0; i < rawName.size(); ++i) {
        if (rawName[i] == '\\') ++i;  // the scan saw to it that an escaped character follows
        name += rawName[i];
    }
    return name;
}

RegistryData DecodeValueData(std::string_view rawData) {
    // The lines of a hex list that goes on, split as the scan split them. The
    // data ends where its last line does, before that line's end: every line
    // end within it starts one more line, an empty one when it is the last.
    std::size_t position = 0;
    const auto nextLine = [&](std::string_view& line) {
        if (position > rawData.size()) return false;
        const std::size_t end = std::min(rawData.find('\n', position), rawData.size());
        line = rawData.substr(position, end - position);
        if (line.ends_with('\r')) line.remove_suffix(1);
        position = end + 1;
        return true;
    };
    std::string_view first;
    nextLine(first);
    RegistryData data;
    // A LineFailure thrown here would meet no catch in this function, which is why the data must
    // have passed a scan.
    Data(first, nextLine, &data);
    return data;
}

std::uint64_t FoldedPathHash(std::string_view text) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
    // Starting from the length keeps texts apart that differ only in NULs at the end, which the
    // zero padding would otherwise make alike.
    std::uint64_t hash = text.size();
    const auto mix = [&](std::uint64_t block) {
        hash = (hash ^ text_detail::AsciiLowerBlock(block)) * kMultiplier;
        // Multiplying carries differences upwards only; the shift brings them back to the low
        // bits, which a hash table may pick its buckets by.
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; text.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
        std::uint64_t block = 0;
        std::memcpy(&block, text.data() + at, sizeof block);  // a fixed size: no call
        mix(block);
    }
    if (at < text.size()) {
        std::uint64_t block = 0;  // the rest, padded with zeros
        // Runs backwards so that the first byte ends up lowest: "abc" gives 0x636261.
        for (std::size_t i = text.size(); i-- > at;) block = (block << 8) | static_cast<unsigned char>(text[i]);
        mix(block);
    }
    return hash;
}

}  // namespace tovrin::settings
