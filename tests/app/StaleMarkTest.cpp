// The tray's text after a failed refresh.
#include <gtest/gtest.h>

#include <string>

#include "app/ChangeNotice.h"
#include "app/ErrorDisplay.h"
#include "app/FailureNotices.h"
#include "app/StaleMark.h"

namespace tovrin::app {
namespace {

// The hour and minute are padded to two digits. A run of control characters becomes one blank,
// even at the end of the text, while bytes from 0x80 up pass through unchanged.
TEST(StaleMarkTest, TheFailureLineHasTheTimeAndTheBoxsTextOnOneLine) {
    const struct {
        platform::ClockTime at;
        // One literal is split after \x7f because a hex escape takes in every hex digit that
        // follows, and the c would be one.
        const char* boxText;
        const char* line;
    } cases[] = {
        {{14, 5}, "HTTP/1.1 500 Oops.", "last refresh failed at 14:05: HTTP/1.1 500 Oops."},
        {{0, 0}, "Read Timeout.", "last refresh failed at 00:00: Read Timeout."},
        {{23, 59}, "", "last refresh failed at 23:59: "},
        // A socket error's box text has a line break in it: one blank.
        {{9, 41}, "Socket Error # 10061\r\nConnection refused.",
         "last refresh failed at 09:41: Socket Error # 10061 Connection refused."},
        {{9, 41}, "a\tb\x1b\x7f" "c\n", "last refresh failed at 09:41: a b c "},
        {{9, 41}, "\xe9t\xe9", "last refresh failed at 09:41: \xe9t\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxText);
        EXPECT_EQ(FailedRefreshLine(c.at, c.boxText), c.line);
    }
    // ErrorBoxText supplies the closing full stop; FailedRefreshLine adds none, as the empty text
    // above shows.
    EXPECT_EQ(FailedRefreshLine({14, 5}, ErrorBoxText("Not enough timers available")),
              "last refresh failed at 14:05: Not enough timers available.")
        << "the text as the box shows it";
}

TEST(StaleMarkTest, TheTooltipKeepsTheAddressAboveTheFailureWithinItsLimit) {
    const struct {
        const char* toolTip;
        const char* line;
        // The limit counts the dots too. The whole text is 8 + 1 + 19 = 28 bytes, so a limit of 27
        // keeps 24 of them and adds three dots.
        std::size_t limit;
        const char* text;
    } cases[] = {
        {"10.0.0.1", "last refresh failed", 100, "10.0.0.1\nlast refresh failed"},
        {"10.0.0.1", "last refresh failed", 28, "10.0.0.1\nlast refresh failed"},  // just fits
        {"10.0.0.1", "last refresh failed", 27, "10.0.0.1\nlast refresh fa..."},
        {"Tovrin", "x", 3, "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(ToolTipWithFailure(c.toolTip, c.line, c.limit), c.text);
    }
    const std::string longest(45, '1');  // an IPv6 address with an IPv4 tail is no longer
    // Uncut this would be 118 bytes: 45 for the address, one for the line break and 72 for the
    // failure line.
    const std::string text = ToolTipWithFailure(
        longest, FailedRefreshLine({14, 5}, "Socket Error # 10060\r\nConnection timed out."), kToolTipBytes);
    EXPECT_LE(text.size(), kToolTipBytes);
    EXPECT_EQ(text.substr(0, 46), longest + "\n") << "the address stays whole";
}

TEST(StaleMarkTest, TheLinesOfTheTooltipAreCutBetweenCharacters) {
    const struct {
        const char* second;
        std::size_t limit;
        const char* text;
    } cases[] = {
        {"Z\u00fcrich, CH", 20, "10.0.0.1\nZ\u00fcrich, CH"},  // just fits
        {"Z\u00fcrich, CH", 17, "10.0.0.1\nZ\u00fcri..."},
        {"Z\u00fcrich, CH", 14, "10.0.0.1\nZ..."},  // the cut would fall inside the \u00fc
        {"\u6771\u4eac, JP", 14, "10.0.0.1\n..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // The empty middle line is dropped and leaves no blank line behind.
        EXPECT_EQ(ToolTipOfLines({"10.0.0.1", "", c.second}, c.limit), c.text);
    }
}

// A service's reason phrase reaches the notice's body as one line of plain
// text, its controls blanked as in the tooltip.
TEST(StaleMarkTest, TheFailingNoticeHasTheBoxsTextOnOneLine) {
    EXPECT_EQ(RefreshesFailNotice("Socket Error # 10061\r\nConnection refused."),
              (ChangeNoticeText{"The address cannot be refreshed", "Socket Error # 10061 Connection refused."}));
    // Only the escape byte itself is blanked; the printable [2J after it stays.
    EXPECT_EQ(RefreshesFailNotice("HTTP/1.1 502 Bad\x1b[2J\x07\tGateway.").body, "HTTP/1.1 502 Bad [2J Gateway.");
    EXPECT_EQ(RefreshesBackNotice("10.0.0.1"), (ChangeNoticeText{"The address is refreshed again", "10.0.0.1"}));
}

}  // namespace
}  // namespace tovrin::app
