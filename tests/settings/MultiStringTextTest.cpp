// Lines as REG_MULTI_SZ data and back, as Windows lays them out.
#include "settings/MultiStringText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovrin::settings {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Latin1LinesToMultiString writes each character as two bytes, low byte first, closes each line
// with a NUL character and the list with one more; MultiStringToLatin1Lines undoes this up to a
// bound on the number of lines.
TEST(MultiStringTextTest, LinesRoundTripInWindowsLayout) {
    const Lines lines{"http://127.0.0.1/ip", "b\xE9"};
    const std::string data = Latin1LinesToMultiString(lines);
    // Before a digit the NUL is spelled \000, since an octal escape takes up to three digits and
    // "\01" would be a single byte. The s suffix keeps the text from ending at its first NUL.
    EXPECT_EQ(data, "h\0t\0t\0p\0:\0/\0/\0001\0002\0007\0.\0000\0.\0000\0.\0001\0/\0i\0p\0\0\0b\0\xE9\0\0\0\0\0"s);
    EXPECT_EQ(MultiStringToLatin1Lines(data, 16), lines);
}

TEST(MultiStringTextTest, ReadingStopsAtAnEmptyLineOrTheBoundAndRefusesHalfACharacter) {
    const struct {
        const char* what;
        std::string data;
        std::size_t most;
        std::optional<Lines> lines;
    } cases[] = {
        {"nothing", "", 16, Lines{}},
        {"only the end", "\0\0"s, 16, Lines{}},
        {"no final NULs", "a\0b\0"s, 16, Lines{"ab"}},
        {"an empty line in the middle", "a\0\0\0\0\0b\0\0\0\0\0"s, 16, Lines{"a"}},
        {"more than the bound", "a\0\0\0b\0\0\0c\0\0\0\0\0"s, 2, Lines{"a", "b"}},
        {"beyond Latin-1", "\x3D\xD8\x00\xDE\0\0\0\0"s, 16, Lines{"?"}},
        {"half a character", "a\0b"s, 16, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No lines and failure differ: empty data gives an empty list, while three bytes, one and
        // a half characters, give nullopt.
        EXPECT_EQ(MultiStringToLatin1Lines(c.data, c.most), c.lines);
    }
}

}  // namespace
}  // namespace tovrin::settings
