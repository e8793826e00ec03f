// The index that reads values from the file's text must read every file as
// the full document does: the same keys, values and data, the same damage.
#include "settings/RegistryFileIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "settings/RegistryText.h"

namespace tovrin::settings {
namespace {

using namespace std::string_literals;

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Changes ASCII letters only. Bytes of multi-byte UTF-8 characters lie outside both ranges and
// stay as they are, so a name such as "Zś" remains valid UTF-8 and still has to match.
std::string SwappedCase(std::string_view text) {
    std::string swapped(text);
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return swapped;
}

std::string Utf16LeWithMark(std::string_view utf8) { return "\xFF\xFE"s + Utf8ToUtf16Le(utf8); }

// A UTF-16 file within the size limit whose text, as UTF-8, is past it:
// three bytes of UTF-8 for each two of UTF-16.
std::string Utf16FileLargerAsUtf8() {
    // The value is opened here and closed after the loop, so the whole filler is one quoted
    // string.
    std::string text = std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"Wide\"=\"";
    while (text.size() < kLargestSettingsFile) text += "\xE0\xA4\x85";  // U+0905
    text += "\"\r\n";
    // Just over 1,048,576 bytes of UTF-8, nearly all in three-byte characters, become about
    // 700,000 bytes of UTF-16. The file is therefore acceptable only if the limit is applied to
    // its own bytes and not to the converted text.
    return Utf16LeWithMark(text);
}

// One input and the label that SCOPED_TRACE prints when a check on it fails.
struct FileCase {
    const char* what;
    std::string bytes;
};

// Each of these files has to parse without error, because the test asserts that before it compares
// anything. No expected data is listed here; the parsed document supplies it.
std::vector<FileCase> GoodFiles() {
    const std::string merged = std::string(kHeader) +
                               "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
                               "\"A\"=\"1\"\r\n"
                               "\"B\"=\"2\"\r\n"
                               "[HKEY_CURRENT_USER\\Other]\r\n"
                               "\"X\"=\"x\"\r\n"
                               "[hkey_current_user\\SOFTWARE\\tovrin\\tform1]\r\n"
                               "\"a\"=dword:3\r\n"
                               "\"\"=\"default\"\r\n"
                               "@=\"default again\"\r\n";
    const std::string everyKind = std::string(kHeader) +
                                  "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
                                  "\"Path\"=\"C:\\\\Temp \\\"x\\\" \xC3\xA9\xC3\xBF\"\r\n"
                                  "\"Empty\"=\"\"\r\n"
                                  "\"Flags\"=dword:0000001f\r\n"
                                  "\"Expand\"=hex(2):41,00,00,00\r\n"
                                  "\"NoData\"=hex:\r\n"
                                  "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                  "\"Z\xC5\x9B \\\"q\\\" \\\\\"=\"\xC5\x9B\"\r\n";
    // Blanks follow the first backslash, the second line ends in LF alone, and the third is
    // indented by a tab. "After" shows that reading resumes at the right line once the list has
    // ended.
    const std::string wrapped = std::string(kHeader) +
                                "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
                                "  \"Blob\" = hex:01,02,\\  \r\n"
                                "  03,04,\\\n"
                                "\t05 \r\n"
                                "\"After\"=\"a\"\r\n";
    // In the list that goes on into an empty line, that line ends the list of "v", so "w" on the
    // next line is a value of its own and not a bad hex entry. The LF file ends right after
    // dword:1, so the last line has to count without a line end.
    return {
        {"an empty file", ""},
        {"repeated keys and values", merged},
        {"every kind of value", everyKind},
        {"a hex list on three lines, CR LF and LF, blanks around", wrapped},
        {"a hex list that goes on into an empty line",
         std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\\\r\n\r\n\"w\"=hex:02,\\\n  \n"},
        {"LF line ends, no final line end", "Windows Registry Editor Version 5.00\n[HKEY_USERS\\a\\b]\n\"v\"=dword:1"},
        {"a byte-order mark", "\xEF\xBB\xBF" + merged},
        {"UTF-16", Utf16LeWithMark(everyKind)},
        {"UTF-16 larger as UTF-8", Utf16FileLargerAsUtf8()},
    };
}

// Returns null after recording the failure, so callers need ASSERT_NE before they use the pointer.
std::shared_ptr<const RegistryFileIndex> IndexOrFail(const std::string& bytes) {
    auto parsed = RegistryFileIndex::Parse(bytes);
    if (const auto* error = std::get_if<RegistryParseError>(&parsed)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->reason;
        return nullptr;
    }
    return std::get<std::shared_ptr<const RegistryFileIndex>>(std::move(parsed));
}

TEST(RegistryFileIndexTest, FindsEveryKeyAndValueTheDocumentHoldsWithTheSameData) {
    for (const FileCase& file : GoodFiles()) {
        SCOPED_TRACE(file.what);
        // The document parser's result is the reference: a fault common to both readers would not
        // show here, only a difference between them.
        const auto parsed = ParseRegistryFile(file.bytes);
        ASSERT_TRUE(std::holds_alternative<RegistryDocument>(parsed));
        const auto& document = std::get<RegistryDocument>(parsed);
        const auto index = IndexOrFail(file.bytes);
        ASSERT_NE(index, nullptr);
        // Compares the index's whole content first; the lookups below then go through the separate
        // path of finding one key or value at a time.
        EXPECT_EQ(index->Document(), document);
        for (const RegistryKey& key : document.keys) {
            // Each path is tried as spelled and with its case swapped, since lookup must ignore
            // case.
            for (const std::string& path : {key.path, SwappedCase(key.path)}) {
                EXPECT_TRUE(index->KeyExists(path)) << path;
                // A missing value in a key that exists has to give nullopt, which is distinct from
                // a value present with no data, such as "NoData".
                EXPECT_EQ(index->FindValue(path, "no such value"), std::nullopt);
                for (const RegistryValue& value : key.values) {
                    // The default value has an empty name, which swapping leaves empty, so it is
                    // looked up like the others. For repeated names the document holds the last
                    // data, so in the merged file "a" must give dword 3 and not "1".
                    EXPECT_EQ(index->FindValue(path, SwappedCase(value.name)), value.data) << path << " " << value.name;
                }
            }
        }
    }
}

TEST(RegistryFileIndexTest, KeysExistThroughTheirSubkeysOnly) {
    // The text is a temporary that is gone once this statement ends, so the index must not depend
    // on the caller's bytes for later lookups.
    const auto index = IndexOrFail(std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n");
    ASSERT_NE(index, nullptr);
    struct Case {
        const char* path;
        bool exists;
    };
    // A parent counts only at a backslash: "tovrin" and the bare root exist through TForm1, while
    // "tovri" is merely the start of a name. The path below TForm1 and the one under another root
    // have no section to rest on.
    for (const Case& c : {Case{"HKEY_CURRENT_USER\\Software\\tovrin\\TForm1", true},
                          Case{"hkey_current_user\\software\\TOVRIN", true}, Case{"HKEY_CURRENT_USER", true},
                          Case{"HKEY_CURRENT_USER\\Software\\tovri", false},
                          Case{"HKEY_CURRENT_USER\\Software\\tovrin\\TForm1\\Sub", false},
                          Case{"HKEY_USERS\\Software", false}}) {
        EXPECT_EQ(index->KeyExists(c.path), c.exists) << c.path;
        // No key in this file has a default value, so the answer is nullopt for keys with a
        // section, keys known only through a subkey and absent keys alike.
        EXPECT_EQ(index->FindValue(c.path, ""), std::nullopt) << c.path;
    }
}

TEST(RegistryFileIndexTest, DamagedFilesFailAtTheSameLineForTheSameReason) {
    // The list touches the signature, values outside a key, hex lists broken at the end of the
    // file and on a continued line, quoting, paths, removals and encoding. The last entry is one
    // byte over the limit, so its error concerns the file as a whole.
    const std::vector<std::string> damaged = {
        "Windows Registry Editor Version 4.00\r\n",
        std::string(kHeader) + "\"v\"=\"before any key\"\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\\\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\\\r\n  02,zz\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"v\\x\"=\"1\"\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"1\" trailing\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=dword:123456789\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\\\a]\r\n",
        std::string(kHeader) + "[-HKEY_CURRENT_USER\\a]\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"v\"=-\r\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\a]\r\n\"\xC3\"=\"1\"\r\n",
        "\xFE\xFF",
        "\xFF\xFE\x00\xD8",
        std::string(kLargestSettingsFile + 1, ';'),
    };
    // The expected error comes from the document parser and not from a table, so rewording a
    // message there needs no change here as long as both readers agree. Printed text is cut to 200
    // bytes because one input is over a million bytes long.
    for (const std::string& bytes : damaged) {
        const auto expected = ParseRegistryFile(bytes);
        ASSERT_TRUE(std::holds_alternative<RegistryParseError>(expected)) << bytes.substr(0, 200);
        const auto indexed = RegistryFileIndex::Parse(bytes);
        ASSERT_TRUE(std::holds_alternative<RegistryParseError>(indexed)) << bytes.substr(0, 200);
        // Compares the error objects whole, so a matching reason at a different line still fails.
        EXPECT_EQ(std::get<RegistryParseError>(indexed), std::get<RegistryParseError>(expected))
            << bytes.substr(0, 200);
    }
}

}  // namespace
}  // namespace tovrin::settings
