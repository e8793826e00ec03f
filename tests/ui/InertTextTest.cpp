// What a message box is given of a text from outside: characters that would
// act rather than show are written out, printable text stays byte for byte.
#include "ui/InertText.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrin::ui {
namespace {

TEST(InertTextTest, WritesOutWhatWouldActAndKeepsWhatShows) {
    const struct {
        const char* what;
        // A std::string, so that a row can hold a NUL: the escape row passes its length, 12,
        // because a bare literal would end at the NUL.
        std::string text;
        std::string utf8OrLatin1;  // as Qt's boxes get it
        bool readAsUtf8;
        // Bytes from 0x80 up pass unchanged in this reading, so the override's E2 80 AE stays;
        // ASCII controls outside a CR LF pair are still written out.
        std::string ansiCodePage;  // as Windows' boxes get it
    } cases[] = {
        {"a status line stays as it is", "HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found", true,
         "HTTP/1.1 404 Not Found"},
        {"CR LF stays a line break", "Socket Error # 10061\r\nConnection refused.",
         "Socket Error # 10061\r\nConnection refused.", true, "Socket Error # 10061\r\nConnection refused."},
        {"a bare CR and a bare LF are written out", "a\rb\nc\n\r", "a\\x0Db\\x0Ac\\x0A\\x0D", true,
         "a\\x0Db\\x0Ac\\x0A\\x0D"},
        {"escape, bell, tab, NUL and DEL", std::string("\x1B[31mred\x07\t\0\x7F", 12),
         "\\x1B[31mred\\x07\\x09\\x00\\x7F", true, "\\x1B[31mred\\x07\\x09\\x00\\x7F"},
        {"a right-to-left override in UTF-8", "HTTP/1.1 500 \xE2\x80\xAE" "edoc", "HTTP/1.1 500 \\u202Eedoc", true,
         "HTTP/1.1 500 \xE2\x80\xAE" "edoc"},
        {"isolates, marks and invisible characters", "\xE2\x81\xA6x\xE2\x80\x8F\xE2\x80\x8B\xEF\xBB\xBF",
         "\\u2066x\\u200F\\u200B\\uFEFF", true, "\xE2\x81\xA6x\xE2\x80\x8F\xE2\x80\x8B\xEF\xBB\xBF"},
        {"printable UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", true,
         "caf\xC3\xA9 \xE2\x82\xAC"},
        {"C1 controls in UTF-8", "a\xC2\x85" "b", "a\\x85b", true, "a\xC2\x85" "b"},
        {"8-bit text that is no UTF-8: C1 bytes are controls in Latin-1", "caf\xE9 \x85\x9B\xA0",
         "caf\xE9 \\x85\\x9B\xA0", false, "caf\xE9 \x85\x9B\xA0"},
        {"empty", "", "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InertTextResult qt = InertText(c.text, TextReading::Utf8OrLatin1);
        EXPECT_EQ(qt.text, c.utf8OrLatin1);
        EXPECT_EQ(qt.utf8, c.readAsUtf8);
        const InertTextResult windows = InertText(c.text, TextReading::AnsiCodePage);
        EXPECT_EQ(windows.text, c.ansiCodePage);
        // False even for plain ASCII and the empty text, which the other reading reports as UTF-8:
        // the flag follows the reading asked for, not the bytes alone.
        EXPECT_FALSE(windows.utf8);
    }
}

}  // namespace
}  // namespace tovrin::ui
