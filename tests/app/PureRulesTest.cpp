// The rules of the main window that need no display: the title and the period.
#include <gtest/gtest.h>

#include "app/ApplicationTitle.h"
#include "app/ErrorDisplay.h"
#include "app/RefreshPeriod.h"

namespace tovrin::app {
namespace {

// Checks rules that work on plain values: a title cut from a path, a typed period turned into a
// timer interval, and the texts of the error boxes. Tables put an input beside its exact result,
// and a loop runs the rule on a row under a trace that names the input. The period passes through
// two functions in turn, text to minutes and then minutes to milliseconds, so one row pins both.
// The tests share no state and can run in any order.
TEST(ApplicationTitleTest, DerivesFromTheExecutableName) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/Tools/TOVRIN.EXE", "Tovrin"},
        {"tovrin.exe", "tovrin"},
        {"/home/u/Tovrin.Setup.exe", "Tovrin"},  // cut at the first dot
        {"/usr/local/bin/tovrin.beta.exe", "tovrin"},
        {"/usr/bin/tovrin", "tovrin"},           // no dot: the whole name
        {"/usr/bin/TOVRIN", "Tovrin"},           // the first letter keeps its case
        {"/a.b/tovrin", "tovrin"},               // dots in folders do not count
        {"/x/Źródło.exe", "Źródło"},             // multi-byte letters stay whole
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ApplicationTitleFor(c.path), c.title);
    }
}

TEST(ApplicationTitleTest, ReadsAtMost255CharactersOfThePath) {
    // This leaves room for 255 - 249 = 6 more characters, just enough for "Tovrin". Read whole,
    // the path would give "TovrinXYZ".
    const std::string folder = "/" + std::string(247, 'd') + "/";  // 249 characters
    EXPECT_EQ(ApplicationTitleFor(folder + "TovrinXYZ.exe"), "Tovrin");
}

TEST(RefreshPeriodTest, TextGivesPeriodAndInterval) {
    // The interval is minutes times 60000 kept to 32 unsigned bits, so large periods wrap: 71583
    // gives 4294980000 - 4294967296 = 12704. Text that is no whole number, or one past the signed
    // 32-bit range, gives 1 minute, while 0 and negative numbers are taken as they stand. A blank
    // may come before the number but not after it.
    const struct {
        const char* text;
        std::int32_t minutes;
        std::uint32_t interval;
    } cases[] = {
        {"5", 5, 300000},
        {" 5", 5, 300000},
        {"5 ", 1, 60000},
        {"007", 7, 420000},
        {"", 1, 60000},
        {"abc", 1, 60000},
        {"1.5", 1, 60000},
        {"-", 1, 60000},
        {"$A", 10, 600000},
        {"0xA", 10, 600000},
        {"x10", 16, 960000},
        {"0", 0, 0},
        {"-1", -1, 4294907296u},
        {"35791", 35791, 2147460000u},
        {"71582", 71582, 4294920000u},
        {"71583", 71583, 12704},
        {"-2147483648", -2147483647 - 1, 0},
        {"2147483648", 1, 60000},
        {"41589600", 41589600, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PeriodMinutes(c.text), c.minutes);
        EXPECT_EQ(IntervalFor(PeriodMinutes(c.text)), c.interval);
    }
}

}  // namespace
}  // namespace tovrin::app

namespace tovrin::app {
namespace {

TEST(ErrorBoxTextTest, AddsAFullStopAfterBytesThatSortAfterIt) {
    // The last byte decides, compared as unsigned: ',' (0x2C) and '-' (0x2D) sort before '.'
    // (0x2E) and add nothing, while '/' (0x2F) adds a full stop. A signed comparison would put the
    // bytes of "ć" below '.' and lose its full stop.
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {"Done.", "Done."},
        {"trailing blank ", "trailing blank "},
        {"line break\r\n", "line break\r\n"},
        {"closing (paren)", "closing (paren)"},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"Not enough timers available", "Not enough timers available."},
        {"HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found."},
        {"ends in a digit 7", "ends in a digit 7."},
        {"colon:", "colon:."},
        {"really?", "really?."},
        {"slash/", "slash/."},
        {"", ""},
        {"zażółć", "zażółć."},  // the last character takes two bytes
        {"\xe9", "\xe9."},      // an 8-bit character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorBoxText(c.message), c.text);
    }
}

TEST(FatalErrorTextTest, NamesClassModuleAndAddress) {
    // The address is padded to eight upper-case digits, so 0x1A2B3C reads 001A2B3C.
    EXPECT_EQ(FatalErrorText("EReadError", "tovrin", 0x1A2B3C,
                             "Error reading Timer1.OnTimer: Not enough timers available"),
              "Exception EReadError in module tovrin at 001A2B3C.\r\n"
              "Error reading Timer1.OnTimer: Not enough timers available.\r\n");
    // Here only a final "." keeps the message as it is.
    EXPECT_EQ(FatalErrorText("E", "m", 0, "ends in a blank "), "Exception E in module m at 00000000.\r\nends in a blank .\r\n");
    EXPECT_EQ(FatalErrorText("E", "m", 0, "done."), "Exception E in module m at 00000000.\r\ndone.\r\n");
    // An empty message gets no full stop, but its line break stays.
    EXPECT_EQ(FatalErrorText("E", "m", 0, ""), "Exception E in module m at 00000000.\r\n\r\n");
    // The limit counts the heading too, so a long message loses its end.
    EXPECT_EQ(FatalErrorText("E", "m", 0, std::string(5000, 'x')).size(), 1023u);
}

}  // namespace
}  // namespace tovrin::app
