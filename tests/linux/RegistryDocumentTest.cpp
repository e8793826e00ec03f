/*
 * Checks the conversion between registry export text and RegistryDocument in both directions.
 * Fixed samples pin the exact text and the exact document. Damaged samples pin the reported line
 * and part of the reason, and mangled or random input must either fail with a line or survive
 * being written and parsed again. ParsedOrFail and ErrorOf unpack the parser's result for the
 * tests, which then compare whole documents with ==. The later tests look up keys and values
 * without regard to case, and hold a parse restricted to one key against the filtered result of a
 * full parse.
 */
#include "settings/posix/RegistryDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "settings/RegistryText.h"

namespace tovrin::settings {
namespace {

using namespace std::string_literals;

constexpr std::string_view kHeaderLines = "Windows Registry Editor Version 5.00\r\n\r\n";

// Each byte of the argument is one Latin-1 character, so "\xE9" is é here, while the file text
// spells it as the UTF-8 bytes C3 A9. The data comes out as UTF-16LE with a terminating zero: "a"
// gives 61 00 00 00.
RegistryData Text(std::string_view latin1) { return {RegistryType::String, Latin1ToRegistryString(latin1)}; }
// Takes the bytes as they are, so a test can build data that does not fit its type, such as a
// two-byte dword or a string without its terminator.
RegistryData Raw(RegistryType type, std::string bytes) { return {type, std::move(bytes)}; }
// Takes the type as a bare number, for types that have no enumerator. RandomDocumentsRoundTrip
// uses it with arbitrary 32-bit values.
RegistryData Raw(std::uint32_t type, std::string bytes) { return {static_cast<RegistryType>(type), std::move(bytes)}; }

// A parse error is recorded as a non-fatal failure and an empty document is returned, so the
// calling test runs on and its own comparison may fail as well.
RegistryDocument ParsedOrFail(std::string_view bytes) {
    RegistryParseResult result = ParseRegistryFile(bytes);
    if (const auto* error = std::get_if<RegistryParseError>(&result)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->reason;
        return {};
    }
    return std::get<RegistryDocument>(std::move(result));
}

// The reverse of ParsedOrFail: a file that parses is the failure here, and the caller then gets a
// default error to compare.
RegistryParseError ErrorOf(std::string_view bytes) {
    RegistryParseResult result = ParseRegistryFile(bytes);
    if (const auto* error = std::get_if<RegistryParseError>(&result)) return *error;
    ADD_FAILURE() << "parsed without complaint";
    return {};
}

// The mark is FF FE, the little-endian byte order. The s suffix makes it a std::string, so that +
// joins strings.
std::string Utf16LeWithMark(std::string_view utf8) { return "\xFF\xFE"s + Utf8ToUtf16Le(utf8); }

// Every kind of value, and the exact text regedit would show for it.
RegistryDocument EveryKindOfValue() {
    RegistryDocument document;
    // This key has no values, so the written text must still show its heading, followed by a blank
    // line.
    document.AddKey("HKEY_CURRENT_USER\\Software\\tovrin");
    RegistryKey& form = document.AddKey("HKEY_CURRENT_USER\\Software\\tovrin\\TForm1");
    // Literals with zero bytes need the s suffix: "A\0\0\0"s keeps four bytes, where a plain
    // literal would end at the first zero. The last value holds U+015B, which Latin-1 lacks, so
    // its UTF-16LE bytes 5B 01 are given raw.
    form.values = {
        {"", Text("default")},
        {"Path", Text("C:\\Temp \"x\" \xE9\xFF")},
        {"Empty", Text("")},
        {"Flags", DwordData(0x1F)},
        {"Expand", Raw(RegistryType::ExpandString, "A\0\0\0"s)},
        {"Blob", Raw(RegistryType::Binary, "\x01\x02"s)},
        {"NoData", Raw(RegistryType::Binary, "")},
        {"Lines", Text("a\r\nb")},
        {"Multi", Raw(RegistryType::MultiString, "a\0\0\0\0\0"s)},
        {"Quad", Raw(RegistryType::Qword, "\x01\0\0\0\0\0\0\0"s)},
        {"Short dword", Raw(RegistryType::Dword, "\x01\x02"s)},
        {"Unterminated", Raw(RegistryType::String, "a\0"s)},
        {"Z\xC5\x9B \"q\" \\", Raw(RegistryType::String, "\x5B\x01\0\0"s)},
    };
    return document;
}

// A string is quoted only if quoted text can give back the same bytes. "Lines" holds CR LF and
// "Unterminated" lacks its final zero, so both become hex(1). In the same way a dword of two bytes
// becomes hex(4), while a whole one is written with eight digits, 0x1F as 0000001f.
constexpr std::string_view kEveryKindOfValueText =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
    "@=\"default\"\r\n"
    "\"Path\"=\"C:\\\\Temp \\\"x\\\" \xC3\xA9\xC3\xBF\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"Flags\"=dword:0000001f\r\n"
    "\"Expand\"=hex(2):41,00,00,00\r\n"
    "\"Blob\"=hex:01,02\r\n"
    "\"NoData\"=hex:\r\n"
    "\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
    "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Short dword\"=hex(4):01,02\r\n"
    "\"Unterminated\"=hex(1):61,00\r\n"
    "\"Z\xC5\x9B \\\"q\\\" \\\\\"=\"\xC5\x9B\"\r\n"
    "\r\n";

// Both directions are held against fixed expectations, because a mistake shared by writer and
// parser would cancel out in a plain round trip.
TEST(RegistryDocumentTest, WritesEveryTypeAsRegeditDoesAndReadsItBack) {
    EXPECT_EQ(SerializeRegistryFile(EveryKindOfValue()), kEveryKindOfValueText);
    EXPECT_EQ(ParsedOrFail(kEveryKindOfValueText), EveryKindOfValue());
}

TEST(RegistryDocumentTest, ReadsEveryEncodingAndLineEndRegeditAndEditorsProduce) {
    std::string lf(kEveryKindOfValueText);
    // Erasing one character at the match drops the CR and leaves the LF, so the same place cannot
    // match again and the loop ends once no CR LF is left.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8, CRLF", std::string(kEveryKindOfValueText)},
        {"UTF-8 with mark", "\xEF\xBB\xBF"s + std::string(kEveryKindOfValueText)},
        {"UTF-8, LF", lf},
        {"UTF-16LE with mark, CRLF", Utf16LeWithMark(kEveryKindOfValueText)},
        {"UTF-16LE with mark, LF", Utf16LeWithMark(lf)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParsedOrFail(c.bytes), EveryKindOfValue());
    }
}

TEST(RegistryDocumentTest, SkipsCommentsBlankLinesAndBlanksAroundTheSyntax) {
    // Blanks outside the quotes are dropped, but the one inside "1 " belongs to the data. The text
    // also has a one-digit dword, an upper-case HEX, a one-digit entry 3 that reads as 03, and a
    // hex list ending in a comma.
    const std::string text =
        "Windows Registry Editor Version 5.00  \n"
        "; kept by hand\n"
        "\n"
        "\t[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]   \n"
        "   ; an indented comment\n"
        "  \"A\" =  \"1 \"  \n"
        "@ = dword:1\n"
        "\"B\"=HEX:01,\\\n"
        "    02 , 3,\n"
        "\n";
    RegistryDocument expected;
    expected.AddKey("HKEY_CURRENT_USER\\Software\\tovrin\\TForm1").values = {
        {"A", Text("1 ")},
        {"", DwordData(1)},
        {"B", Raw(RegistryType::Binary, "\x01\x02\x03"s)},
    };
    EXPECT_EQ(ParsedOrFail(text), expected);
}

TEST(RegistryDocumentTest, RepeatedKeysAndValuesMergeIntoTheFirstAndTheLastDataWins) {
    // The third heading is the first key in other letters, so its values join that key although
    // another key stands between them. "" and @ both name the default value, so the later line
    // replaces the data of the earlier one.
    const std::string text = std::string(kHeaderLines) +
                             "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
                             "\"A\"=\"1\"\r\n"
                             "\"B\"=\"2\"\r\n"
                             "[HKEY_CURRENT_USER\\Other]\r\n"
                             "\"X\"=\"x\"\r\n"
                             "[hkey_current_user\\SOFTWARE\\tovrin\\tform1]\r\n"
                             "\"a\"=dword:3\r\n"
                             "\"C\"=\"4\"\r\n"
                             "\"\"=\"default\"\r\n"
                             "@=\"default again\"\r\n";
    RegistryDocument expected;
    // The merged value keeps the place and the spelling "A" of its first line, but takes type and
    // data from the last, dword:3. The key likewise stays ahead of Other.
    expected.AddKey("HKEY_CURRENT_USER\\Software\\tovrin\\TForm1").values = {
        {"A", DwordData(3)}, {"B", Text("2")}, {"C", Text("4")}, {"", Text("default again")}};
    expected.AddKey("HKEY_CURRENT_USER\\Other").values = {{"X", Text("x")}};
    EXPECT_EQ(ParsedOrFail(text), expected);
}

TEST(RegistryDocumentTest, LongHexListsWrapAtEightyColumnsAndReadBack) {
    std::string bytes;
    // Two hundred bytes at three characters each ("00,") make about 600 characters, far more than
    // one line of 80 can hold.
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i);
    RegistryDocument document;
    document.AddKey("HKEY_CURRENT_USER\\Software\\tovrin").values = {{"Long", Raw(RegistryType::Binary, bytes)}};
    const std::string text = SerializeRegistryFile(document);

    std::size_t lineCount = 0;
    // Walks the text line by line and relies on each line, the last included, ending in CR LF:
    // start then lands exactly on text.size() and the loop stops.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        start = end + 2;
        ++lineCount;
    }
    EXPECT_GT(lineCount, 8u);  // header, blank, key, 8 hex lines, blank
    EXPECT_NE(text.find("\"Long\"=hex:00,01,"), std::string::npos);
    // A wrapped line ends in a comma and a backslash, and the next one is indented by two blanks.
    EXPECT_NE(text.find(",\\\r\n  "), std::string::npos);
    EXPECT_EQ(ParsedOrFail(text), document);
}

TEST(RegistryDocumentTest, AnEmptyFileIsAnEmptyRegistry) {
    // A file of no bytes is accepted without the first line that other files must have, and equals
    // one that holds only the header.
    EXPECT_EQ(ParsedOrFail(""), RegistryDocument{});
    EXPECT_EQ(ParsedOrFail(kHeaderLines), RegistryDocument{});
    EXPECT_EQ(SerializeRegistryFile({}), kHeaderLines);
}

TEST(RegistryDocumentTest, ReportsDamageWithItsLine) {
    const std::string key = std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n";  // lines 1-3
    const struct {
        // Cases with zero bytes use the s suffix. In the surrogate case the literal is split
        // before "A", since A is a hex digit and would otherwise be read as part of the \xD8
        // escape.
        std::string bytes;
        std::size_t line;
        // A fragment that must occur in the message, so the rest of the wording can change without
        // breaking the test.
        const char* reason;
    } cases[] = {
        {"REGEDIT4\r\n\r\n", 1, "first line"},
        {"\xEF\xBB\xBF\r\nWindows Registry Editor Version 5.00\r\n", 1, "first line"},
        {"\xFE\xFFxx", 1, "big-endian"},
        {std::string(kHeaderLines) + "\"A\"=\"1\"\r\n", 3, "after the [key]"},
        {key + "\"A\"=\"unterminated\r\n", 4, "no closing quote"},
        {key + "\"A=\"1\"\r\n", 4, "\"=\" must follow"},
        {key + "\"A\"=\"C:\\Temp\"\r\n", 4, "backslash"},
        {key + "\"A\"=\"x\" y\r\n", 4, "after the quoted text"},
        {key + "\"A\"=\"a\0b\"\r\n"s, 4, "NUL"},
        {key + "\"A\"=\"a\rb\"\r\n", 4, "CR"},
        {key + "\"A\" \"x\"\r\n", 4, "\"=\" must follow"},
        {key + "\"A\"=dword:123456789\r\n", 4, "dword:"},
        {key + "\"A\"=dword:\r\n", 4, "dword:"},
        {key + "\"A\"=dword:12g\r\n", 4, "dword:"},
        {key + "\"A\"=hex:01,zz\r\n", 4, "hex list entry"},
        {key + "\"A\"=hex:123\r\n", 4, "hex list entry"},
        {key + "\"A\"=hex:01,,02\r\n", 4, "empty place"},
        {key + "\"A\"=hex(2:41,00\r\n", 4, "hex("},
        {key + "\"A\"=hex(123456789):00\r\n", 4, "hex("},
        {key + "\"A\"=hexagon\r\n", 4, "\":\" must follow"},
        {key + "\"A\"=str:x\r\n", 4, "no known kind"},
        {key + "\"A\"=-\r\n", 4, "removing a value"},
        {key + "\"A\"=hex:01,\\\r\n", 4, "past the end of the file"},
        {key + "\"A\"=hex:01,\\\r\n  02,\\\r\n  zz\r\n", 6, "hex list entry"},
        {key + "[-HKEY_CURRENT_USER\\Software\\tovrin]\r\n", 4, "removing a key"},
        {key + "[Software\\tovrin]\r\n", 4, "root key"},
        {key + "[HKEY_CURRENT_USER\\\\tovrin]\r\n", 4, "root key"},
        {key + "[HKEY_CURRENT_USER\\tovrin\\]\r\n", 4, "root key"},
        {key + "[]\r\n", 4, "root key"},
        {key + "[HKEY_CURRENT_USER\\tovrin\r\n", 4, "must end with"},
        {key + "Flags=1\r\n", 4, "neither"},
        {key + "\r\n[HKEY_CURRENT_USER\\\xFF]\r\n", 5, "UTF-8"},
        {key + "\r\n\"A\"=\"\xC3\"\r\n", 5, "UTF-8"},
        {Utf16LeWithMark("Windows Registry Editor Version 5.00\r\n") + "\x00\xD8" "A\0"s, 2, "surrogate"},
        {Utf16LeWithMark("Windows Registry Editor Version 5.00\r\n\r\n") + "A", 3, "middle of a character"},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the bytes, so zeros and broken UTF-8 stay readable in a failure
        // message.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const RegistryParseError error = ErrorOf(c.bytes);
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    }
}

TEST(RegistryDocumentTest, AFileBeyondTheLimitIsDamagedAsAWhole) {
    // The semicolon turns all the padding into one long comment line, so a file of exactly the
    // limit parses to no keys and only its size is tested.
    std::string text = std::string(kHeaderLines) + ";";
    text.resize(kLargestSettingsFile, 'x');
    EXPECT_EQ(ParsedOrFail(text), RegistryDocument{});

    text += 'x';
    const RegistryParseError error = ErrorOf(text);
    EXPECT_EQ(error.line, 0u);
    EXPECT_NE(error.reason.find("1048576 bytes"), std::string::npos) << error.reason;
}

TEST(RegistryDocumentTest, HostileFilesAtTheLimitParseInReasonableTime) {
    // Tens of thousands of keys or values must not make merging repeated ones
    // quadratic; the test's time limit catches that.
    std::string keys(kHeaderLines);
    std::string values = std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\k]\r\n";
    std::string repeated = values;
    // The size of keys alone ends the loop. Its lines are the longest, at most 28 bytes here, so
    // the margin of 64 keeps the last one within the limit and the other two texts stay well below
    // it. That makes over 37,000 rounds, which is why 30,000 is a safe lower bound for the counts.
    for (int i = 0; keys.size() < kLargestSettingsFile - 64; ++i) {
        keys += "[HKEY_CURRENT_USER\\k" + std::to_string(i) + "]\r\n";
        values += "\"v" + std::to_string(i) + "\"=\"\"\r\n";
        // The same name each time, so all the lines must merge into one value. i % 100 gives one
        // or two decimal digits, which are also a valid hex entry.
        repeated += "\"v\"=hex:" + std::to_string(i % 100) + "\r\n";
    }
    EXPECT_GT(ParsedOrFail(keys).keys.size(), 30000u);
    EXPECT_GT(ParsedOrFail(values).keys.at(0).values.size(), 30000u);
    EXPECT_EQ(ParsedOrFail(repeated).keys.at(0).values.size(), 1u);
}

// What survives parsing is written so that it parses to the same again.
void ExpectStableRoundTrip(const RegistryDocument& document) {
    const std::string text = SerializeRegistryFile(document);
    const RegistryParseResult again = ParseRegistryFile(text);
    // The error is read only when the assertion fails, which is when the variant holds it. ASSERT
    // leaves just this helper, so the calling loops check HasFailure themselves.
    ASSERT_TRUE(std::holds_alternative<RegistryDocument>(again))
        << "line " << std::get<RegistryParseError>(again).line << ": " << std::get<RegistryParseError>(again).reason
        << "\n" << text;
    EXPECT_EQ(std::get<RegistryDocument>(again), document) << text;
}

TEST(RegistryDocumentTest, MangledFilesEitherFailWithALineOrRoundTrip) {
    // The added key brings a wrapped hex list and a comment, so that edits can also hit a
    // continuation and a comment line.
    const std::string sample = std::string(kEveryKindOfValueText) +
                               "[HKEY_CURRENT_USER\\Software\\tovrin\\Wrapped]\r\n"
                               "\"W\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
                               "  17,18,19\r\n"
                               "; a comment\r\n";
    // Mostly characters with a meaning in the syntax, so that edits often land near valid input,
    // plus bytes that break UTF-8 when they stand alone. The s suffix keeps the final zero byte in
    // the string.
    const std::string alphabet = "\"\\[]@=,:;-()\r\n \t0aFhexdword\xC3\xA9\xFF\x00"s;
    // The fixed seed makes a failing round come back on the next run with the same standard
    // library.
    std::mt19937 random(20240601);
    // Gives 0 to n - 1. n must not be 0, because n - 1 would wrap around to the largest size_t;
    // the edit loop below therefore stops once bytes is empty.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    int parsed = 0;
    for (int round = 0; round < 8000; ++round) {
        // Odd rounds mangle the UTF-16 bytes themselves, so an edit can damage the mark or shift
        // each character after it by one byte.
        std::string bytes = round % 2 == 0 ? sample : Utf16LeWithMark(sample);
        const int edits = 1 + static_cast<int>(pick(4));
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = pick(bytes.size());
            switch (pick(5)) {
                case 0: bytes[at] = alphabet[pick(alphabet.size())]; break;
                case 1: bytes.insert(at, 1, alphabet[pick(alphabet.size())]); break;
                // Removes one to eight bytes; erase stops at the end of the string when fewer are
                // left.
                case 2: bytes.erase(at, 1 + pick(8)); break;
                // Cuts the file off at a random place. With at 0 nothing is left, and the loop
                // condition ends the edits.
                case 3: bytes.resize(at); break;
                default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8))); break;
            }
        }
        const RegistryParseResult result = ParseRegistryFile(bytes);
        if (const auto* error = std::get_if<RegistryParseError>(&result)) {
            EXPECT_GE(error->line, 1u);
            EXPECT_FALSE(error->reason.empty());
            continue;
        }
        ++parsed;
        ExpectStableRoundTrip(std::get<RegistryDocument>(result));
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_GT(parsed, 400);  // the mangling must leave many files readable to test the round trip at all
}

TEST(RegistryDocumentTest, RandomDocumentsRoundTrip) {
    std::mt19937 random(7);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::string nameCharacters = "aZ09 \"\\@=;[]-,:\t\xC3\xA9";  // é comes whole or not at all below
    const auto randomName = [&](bool key) {
        std::string name;
        for (std::size_t n = pick(6); n > 0; --n) {
            // The range stops one short of the last index, so the lone second byte of é is never
            // picked. Picking its first byte, C3, appends both.
            const std::size_t i = pick(nameCharacters.size() - 1);
            // A backslash would split the key path, and an empty part between two of them is
            // refused by the parser. The skipped pick still counts, so the name just gets shorter.
            if (key && nameCharacters[i] == '\\') continue;
            name += nameCharacters[i] == '\xC3' ? "\xC3\xA9" : std::string(1, nameCharacters[i]);
        }
        return name;
    };
    const auto randomBytes = [&](std::size_t most) {
        std::string bytes;
        for (std::size_t n = pick(most); n > 0; --n) bytes += static_cast<char>(pick(256));
        return bytes;
    };
    for (int round = 0; round < 500; ++round) {
        RegistryDocument document;
        // At most three keys. The number k leads the last part of each path, which keeps the paths
        // distinct whatever random characters follow.
        for (std::size_t k = pick(4); k > 0; --k) {
            RegistryKey& key = document.AddKey("HKEY_CURRENT_USER\\" + std::to_string(k) + randomName(true));
            for (std::size_t v = pick(6); v > 0; --v) {
                // A number in every name but the default value's keeps names unique.
                std::string name = v == 1 ? "" : std::to_string(v) + randomName(false);
                RegistryData data;
                switch (pick(5)) {
                    // Random Latin-1 characters include zeros, quotes and line breaks, so this
                    // reaches both the quoted and the hex form of a string.
                    case 0: data = Text(randomBytes(40)); break;
                    case 1: data = DwordData(static_cast<std::uint32_t>(random())); break;
                    // The cast keeps the low 32 bits, so the whole range of a dword can come up.
                    case 2: data = Raw(RegistryType::Binary, randomBytes(120)); break;
                    // Up to eight arbitrary bytes, often of odd length or without a terminator,
                    // which quoted text cannot express.
                    case 3: data = Raw(RegistryType::String, randomBytes(9)); break;
                    // An arbitrary type number must survive in the hex(...) form even when the
                    // bytes mean nothing for it.
                    default: data = Raw(static_cast<std::uint32_t>(random()), randomBytes(30)); break;
                }
                // Appending directly bypasses the merging that SetValue and the parser do. Two
                // values of the same name would come back as one and fail the round trip, so the
                // names have to differ already.
                key.values.push_back({std::move(name), std::move(data)});
            }
        }
        ExpectStableRoundTrip(document);
        if (testing::Test::HasFailure()) break;
    }
}

TEST(RegistryDocumentTest, KeysExistThroughTheirSubkeysAndCompareWithoutCase) {
    RegistryDocument document;
    document.AddKey("HKEY_CURRENT_USER\\Software\\tovrin\\TForm1");
    EXPECT_TRUE(document.KeyExists("HKEY_CURRENT_USER\\Software\\tovrin\\TForm1"));
    EXPECT_TRUE(document.KeyExists("hkey_current_user\\software\\TOVRIN"));
    // Whole path parts are compared: "tov" begins the part "tovrin" but is not that part.
    EXPECT_FALSE(document.KeyExists("HKEY_CURRENT_USER\\Software\\tov"));
    EXPECT_FALSE(document.KeyExists("HKEY_CURRENT_USER\\Software\\tovrin\\TForm1\\Sub"));
    EXPECT_NE(document.FindKey("HKEY_CURRENT_USER\\SOFTWARE\\tovrin\\tform1"), nullptr);
    // FindKey returns only keys the document lists. The parent exists through TForm1, as KeyExists
    // says, but has no entry of its own to return.
    EXPECT_EQ(document.FindKey("HKEY_CURRENT_USER\\Software\\tovrin"), nullptr);
}

TEST(RegistryDocumentTest, SettingAValueKeepsItsPlaceAndItsFirstSpelling) {
    RegistryKey key{"HKEY_CURRENT_USER\\k", {{"Flags", Text("0")}, {"Other", Text("x")}}};
    // The result tells whether anything changed: true for new data, false when the same data is
    // set again under another spelling, and true for a new name, which goes to the end.
    EXPECT_TRUE(key.SetValue("FLAGS", Text("1")));
    EXPECT_FALSE(key.SetValue("flags", Text("1")));
    EXPECT_TRUE(key.SetValue("New", Text("n")));
    const std::vector<RegistryValue> expected = {{"Flags", Text("1")}, {"Other", Text("x")}, {"New", Text("n")}};
    EXPECT_EQ(key.values, expected);
}

std::string SwappedCase(std::string_view text) {
    std::string swapped(text);
    for (char& c : swapped) {
        // Only ASCII letters are swapped. The bytes of a multi-byte UTF-8 character are all
        // outside these ranges, so the text stays valid UTF-8.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return swapped;
}

// A UTF-16 file within the size limit whose text, as UTF-8, is past it:
// three bytes of UTF-8 for each two of UTF-16.
std::string Utf16FileLargerAsUtf8() {
    std::string text = std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"Wide\"=\"";
    while (text.size() < kLargestSettingsFile) text += "\xE0\xA4\x85";  // U+0905
    // The loop has already reached the limit in UTF-8, so this goes past it. In UTF-16 the same
    // text is about 350,000 characters of two bytes, some 700,000 bytes, so the file itself is
    // within the limit and must be accepted.
    text += "\"\r\n";
    return Utf16LeWithMark(text);
}

struct FileCase {
    const char* what;
    std::string bytes;
};

// Files that must parse, shared by the lookup test and the test of the parse below a key. Each one
// added here is run through both.
std::vector<FileCase> GoodFiles() {
    const std::string merged = std::string(kHeaderLines) +
                               "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
                               "\"A\"=\"1\"\r\n"
                               "\"B\"=\"2\"\r\n"
                               "[HKEY_CURRENT_USER\\Other]\r\n"
                               "\"X\"=\"x\"\r\n"
                               "[hkey_current_user\\SOFTWARE\\tovrin\\tform1]\r\n"
                               "\"a\"=dword:3\r\n"
                               "\"\"=\"default\"\r\n"
                               "@=\"default again\"\r\n";
    const std::string everyKind = std::string(kHeaderLines) +
                                  "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
                                  "\"Path\"=\"C:\\\\Temp \\\"x\\\" \xC3\xA9\xC3\xBF\"\r\n"
                                  "\"Empty\"=\"\"\r\n"
                                  "\"Flags\"=dword:0000001f\r\n"
                                  "\"Expand\"=hex(2):41,00,00,00\r\n"
                                  "\"NoData\"=hex:\r\n"
                                  "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                  "\"Z\xC5\x9B \\\"q\\\" \\\\\"=\"\xC5\x9B\"\r\n";
    // Blanks after the backslash, a tab as indent and a bare LF between CR LF lines must not break
    // up the list, and "After" must still be read as a value of its own.
    const std::string wrapped = std::string(kHeaderLines) +
                                "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
                                "  \"Blob\" = hex:01,02,\\  \r\n"
                                "  03,04,\\\n"
                                "\t05 \r\n"
                                "\"After\"=\"a\"\r\n";
    // In the case that goes on into an empty line, the continuation exists but holds no bytes, so
    // the list ends after its comma. This differs from a backslash on the last line of a file,
    // which is an error.
    return {
        {"an empty file", ""},
        {"repeated keys and values", merged},
        {"every kind of value", everyKind},
        {"a hex list on three lines, CR LF and LF, blanks around", wrapped},
        {"a hex list that goes on into an empty line",
         std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\\\r\n\r\n\"w\"=hex:02,\\\n  \n"},
        {"LF line ends, no final line end", "Windows Registry Editor Version 5.00\n[HKEY_USERS\\a\\b]\n\"v\"=dword:1"},
        {"a byte-order mark", "\xEF\xBB\xBF" + merged},
        {"UTF-16", Utf16LeWithMark(everyKind)},
        {"UTF-16 larger as UTF-8", Utf16FileLargerAsUtf8()},
    };
}

// Every key and value of a file is found as the file has it, and with its
// letters in the other case, with its data; a value it lacks is not.
TEST(RegistryDocumentTest, FindsEveryKeyAndValueOfAFileWithoutRegardToCase) {
    for (const FileCase& file : GoodFiles()) {
        SCOPED_TRACE(file.what);
        const RegistryDocument document = ParsedOrFail(file.bytes);
        for (const RegistryKey& key : document.keys) {
            // Both spellings must lead to the same merged key, so the values are compared against
            // the document's own entry each time.
            for (const std::string& path : {key.path, SwappedCase(key.path)}) {
                EXPECT_TRUE(document.KeyExists(path)) << path;
                const RegistryKey* found = document.FindKey(path);
                ASSERT_NE(found, nullptr) << path;
                EXPECT_EQ(found->FindValue("no such value"), nullptr);
                for (const RegistryValue& value : key.values) {
                    // Swapping the empty name leaves it empty, so the default value goes through
                    // the same lookup.
                    const RegistryValue* named = found->FindValue(SwappedCase(value.name));
                    ASSERT_NE(named, nullptr) << path << " " << value.name;
                    EXPECT_EQ(named->data, value.data) << path << " " << value.name;
                }
            }
        }
    }
}

TEST(RegistryDocumentTest, KeysOfAFileExistThroughTheirSubkeysOnly) {
    const RegistryDocument document =
        ParsedOrFail(std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n");
    struct Case {
        const char* path;
        bool exists;
    };
    for (const Case& c : {Case{"HKEY_CURRENT_USER\\Software\\tovrin\\TForm1", true},
                          Case{"hkey_current_user\\software\\TOVRIN", true}, Case{"HKEY_CURRENT_USER", true},
                          Case{"HKEY_CURRENT_USER\\Software\\tovri", false},
                          Case{"HKEY_CURRENT_USER\\Software\\tovrin\\TForm1\\Sub", false},
                          Case{"HKEY_USERS\\Software", false}}) {
        EXPECT_EQ(document.KeyExists(c.path), c.exists) << c.path;
        const RegistryKey* key = document.FindKey(c.path);
        // The heading has no values, so there is no default value to find: either the key is not
        // listed, as for the parents, or it is listed and the lookup gives null.
        EXPECT_TRUE(key == nullptr || key->FindValue("") == nullptr) << c.path;
    }
}

// A parse below a key keeps what the whole parse has at or below it, in the
// file's order, merged alike, and nothing beside it (a key that only starts
// with the same letters is another key).
TEST(RegistryDocumentTest, AParseBelowAKeyKeepsWhatTheWholeParseHasThere) {
    const std::string others = std::string(kHeaderLines) +
                               "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=\"other\"\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"ServiceHost\"=\"127.0.0.1:8080\"\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\tovrinX]\r\n\"A\"=\"neighbour\"\r\n\r\n"
                               "[HKEY_CURRENT_USER\\SOFTWARE\\TOVRIN\\TForm1]\r\n\"A\"=\"1\"\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Other\\Sub]\r\n\"A\"=\"sub\"\r\n\r\n"
                               "[hkey_current_user\\software\\tovrin\\tform1]\r\n\"a\"=\"2\"\r\n";
    std::vector<FileCase> files = GoodFiles();
    files.push_back({"other programs' keys around ours", others});
    for (const FileCase& file : files) {
        SCOPED_TRACE(file.what);
        const RegistryDocument whole = ParsedOrFail(file.bytes);
        // The root key takes in whatever lies under it, while "tovri" is only the beginning of a
        // name and must give nothing. The paths added next are in swapped case, so the match
        // cannot depend on spelling.
        std::vector<std::string> tops = {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\Software\\tovrin",
                                         "HKEY_CURRENT_USER\\Software\\tovri", "HKEY_USERS\\Software"};
        for (const RegistryKey& key : whole.keys) tops.push_back(SwappedCase(key.path));
        for (const std::string& top : tops) {
            SCOPED_TRACE(top);
            const RegistryParseResult below = ParseRegistryFileBelow(file.bytes, top);
            ASSERT_TRUE(std::holds_alternative<RegistryDocument>(below));
            // Filtering the full parse gives the expected result with the merging already done, so
            // the restricted parse has to merge alike and keep the same order.
            RegistryDocument expected;
            for (const RegistryKey& key : whole.keys) {
                if (IsAtOrBelow(key.path, top)) expected.keys.push_back(key);
            }
            EXPECT_EQ(std::get<RegistryDocument>(below), expected);
            // KeysBelow gets a copy, because whole is still needed for the next path.
            EXPECT_EQ(KeysBelow(RegistryDocument(whole), top), expected);
        }
    }

    // The expectation above leans on IsAtOrBelow, so this part spells the result out by hand and
    // would show a mistake in that function too.
    RegistryParseResult ours = ParseRegistryFileBelow(others, "HKEY_CURRENT_USER\\Software\\tovrin");
    ASSERT_TRUE(std::holds_alternative<RegistryDocument>(ours));
    const RegistryDocument& document = std::get<RegistryDocument>(ours);
    std::vector<std::string> paths;
    for (const RegistryKey& key : document.keys) paths.push_back(key.path);
    // tovrinX is left out, and the two TForm1 headings give one path in the spelling of the first.
    EXPECT_EQ(paths, (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\tovrin",
                                               "HKEY_CURRENT_USER\\SOFTWARE\\TOVRIN\\TForm1"}));
    const RegistryKey* form = document.FindKey("HKEY_CURRENT_USER\\Software\\tovrin\\TForm1");
    ASSERT_NE(form, nullptr);
    // The second heading's "a" replaced the data, while the name stayed "A".
    EXPECT_EQ(form->values, (std::vector<RegistryValue>{{"A", Text("2")}}));
}

// Damage outside the keys a parse below one keeps fails it all the same,
// with the same line and reason as the whole parse.
TEST(RegistryDocumentTest, AParseBelowAKeyChecksEveryLine) {
    const std::string ours = "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"A\"=\"1\"\r\n";
    // The damage comes before the wanted key, after it, in the first line, or as a file one byte
    // over the limit. A parse that stopped early or skipped unwanted keys unchecked would miss
    // some of these.
    const std::vector<std::string> damaged = {
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\Other]\r\n\"v\"=dword:123456789\r\n" + ours,
        std::string(kHeaderLines) + ours + "[HKEY_CURRENT_USER\\Other]\r\n\"v\"=hex:01,zz\r\n",
        std::string(kHeaderLines) + ours + "[HKEY_CURRENT_USER\\Other]\r\n\"\xC3\"=\"1\"\r\n",
        std::string(kHeaderLines) + ours + "[-HKEY_CURRENT_USER\\Other]\r\n",
        std::string(kHeaderLines) + ours + "[HKEY_CURRENT_USER\\Other\r\n",
        "Windows Registry Editor Version 4.00\r\n" + ours,
        std::string(kLargestSettingsFile + 1, ';'),
    };
    for (const std::string& bytes : damaged) {
        // Shortened because the last file is over a million semicolons.
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 200)));
        const RegistryParseResult below = ParseRegistryFileBelow(bytes, "HKEY_CURRENT_USER\\Software\\tovrin");
        ASSERT_TRUE(std::holds_alternative<RegistryParseError>(below));
        // ErrorOf also fails the test if the whole parse accepts the file, so the comparison
        // cannot pass on a file that is not damaged.
        EXPECT_EQ(std::get<RegistryParseError>(below), ErrorOf(bytes));
    }
}

TEST(RegistryDocumentTest, DamagedFilesOfEveryKindFail) {
    const std::vector<std::string> damaged = {
        "Windows Registry Editor Version 4.00\r\n",
        std::string(kHeaderLines) + "\"v\"=\"before any key\"\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\\\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\\\r\n  02,zz\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"v\\x\"=\"1\"\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"1\" trailing\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=dword:123456789\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\\\a]\r\n",
        std::string(kHeaderLines) + "[-HKEY_CURRENT_USER\\a]\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=-\r\n",
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\a]\r\n\"\xC3\"=\"1\"\r\n",
        "\xFE\xFF",
        "\xFF\xFE\x00\xD8",
        std::string(kLargestSettingsFile + 1, ';'),
    };
    for (const std::string& bytes : damaged) {
        // Only the outcome is checked here; lines and reasons are pinned in
        // ReportsDamageWithItsLine.
        EXPECT_TRUE(std::holds_alternative<RegistryParseError>(ParseRegistryFile(bytes))) << bytes.substr(0, 200);
    }
}

}  // namespace
}  // namespace tovrin::settings
