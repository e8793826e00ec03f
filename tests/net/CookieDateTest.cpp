/*
 * Feeds date texts to ParseCookieDate and compares the result with a time point, or with an empty
 * optional where the text must be refused. The tests work through tables of cases, and the trace
 * in each loop names the text that failed. Most expected values are written as a shift from one
 * example instant, so a row shows what its text adds or takes away. Accepted spellings come first,
 * then short years and zones, refusals, and finally dates outside the clock's range and unusual
 * bytes.
 */
#include "net/CookieDate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace tovrin::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using std::chrono::sys_days;

// Midnight GMT at the start of the day; system_clock counts from 1970 in UTC, so no local time
// zone enters any expected value.
constexpr auto kNov6_1994 = sys_days{std::chrono::November / 6 / 1994};
const Clock::time_point kExample = kNov6_1994 + 8h + 49min + 37s;

// An empty expected value means that the text must be refused.
struct DateCase {
    const char* text;
    std::optional<Clock::time_point> expected;
};

TEST(CookieDateTest, ReadsTheThreeHttpFormsAndHarmlessVariants) {
    // The last row lies one second before the clock's epoch. It must come back as an ordinary
    // value, although the same count of seconds, -1, is what C's mktime returns for failure.
    const DateCase cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kExample},       // RFC 1123
        {"Sunday, 06-Nov-94 08:49:37 GMT", kExample},      // RFC 850
        {"Sun Nov  6 08:49:37 1994", kExample},            // asctime
        {"Sun Nov 6 08:49:37 1994", kExample},
        {"Sun, 06-Nov-1994 08:49:37 GMT", kExample},       // the old Netscape cookie form
        {"sun, 06 nov 1994 08:49:37 gmt", kExample},
        {"SUNDAY, 06-NOV-94 08:49:37 GMT", kExample},
        {"Sun, 06 November 1994 08:49:37 GMT", kExample},
        {"  Sun,   06   Nov  1994\t08:49:37  GMT  ", kExample},
        {"06 Nov 1994 08:49:37", kExample},                // no weekday, no zone
        {"Sun, 06 Nov 1994 08:49:37 PST", kExample},       // a zone name counts as GMT
        {"Sun, 06 Nov 1994 08:49:37 UTC", kExample},
        {"Sun, 06 Nov 1994 08:49 GMT", kNov6_1994 + 8h + 49min},
        {"Sun, 06 Nov 1994", kNov6_1994},                  // no time means midnight
        {"Tue, 29 Feb 2000 12:00:00 GMT", sys_days{std::chrono::February / 29 / 2000} + 12h},
        {"Wed, 31 Dec 1969 23:59:59 GMT", Clock::time_point{} - 1s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCookieDate(c.text), c.expected);
    }
}

TEST(CookieDateTest, TwoDigitYearsBelowEightyAreThisCentury) {
    // The years 00 to 79 become 2000 to 2079 and 80 to 99 become 1980 to 1999, so the rows sit on
    // both sides of the split: 79 gives 2079, 80 gives 1980. The rule also holds where the year
    // comes last.
    const DateCase cases[] = {
        {"Sat, 01-Jan-00 00:00:00 GMT", sys_days{std::chrono::January / 1 / 2000}},
        {"Sun, 01-Jan-79 00:00:00 GMT", sys_days{std::chrono::January / 1 / 2079}},
        {"Tue, 01-Jan-80 00:00:00 GMT", sys_days{std::chrono::January / 1 / 1980}},
        {"Fri, 31-Dec-99 23:59:59 GMT", sys_days{std::chrono::December / 31 / 1999} + 23h + 59min + 59s},
        {"Sun Nov  6 08:49:37 94", kExample},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCookieDate(c.text), c.expected);
    }
}

TEST(CookieDateTest, HonoursNumericZones) {
    // The offset is subtracted to reach GMT: 08:49:37 +0200 is 06:49:37, and 08:49:37 -0130 is
    // 10:19:37. Two digits mean whole hours. Three digits, 60 minutes or a second zone make the
    // whole date unreadable instead of being ignored.
    const DateCase cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 +0200", kExample - 2h},
        {"Sun, 06 Nov 1994 08:49:37 -0130", kExample + 1h + 30min},
        {"Sun, 06 Nov 1994 08:49:37 +0000", kExample},
        {"Sun, 06 Nov 1994 08:49:37 +02:00", kExample - 2h},
        {"Sun, 06 Nov 1994 00:30:00 +0100", kNov6_1994 - 30min},  // crosses back into the day before
        {"Sun, 06 Nov 1994 08:49:37 +02", kExample - 2h},
        {"Sun, 06 Nov 1994 08:49:37 +020", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 +0260", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 +0200 +0100", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCookieDate(c.text), c.expected);
    }
}

TEST(CookieDateTest, RefusesWhatCannotBeRead) {
    // A single bad part refuses the whole text; nothing is guessed or carried over, so 31 November
    // does not become 1 December. The twenty-digit numbers exceed what 64 bits can hold and must
    // be refused, not wrapped into a plausible value.
    const char* const cases[] = {
        "",
        "   ",
        "garbage",
        "0",
        "Sun, 06 Xyz 1994 08:49:37 GMT",        // no month
        "Sun, 06 No 1994 08:49:37 GMT",         // too short to name a month
        "Sun, Nov 1994 08:49:37 GMT",           // no day
        "Sun, 06 Nov 08:49:37 GMT",             // no year
        "Sun, 06 Nov 1994 1995 08:49:37 GMT",   // two years
        "Sun, 06 Nov Dec 1994 08:49:37 GMT",    // two months
        "Sun, 06 Nov 1994 08:49:37 09:00:00",   // two times
        "Sun, 06 Nov 994 08:49:37 GMT",         // three-digit year
        "Sun, 31 Nov 1994 08:49:37 GMT",        // no such day
        "Mon, 29 Feb 1999 08:49:37 GMT",        // not a leap year
        "Sun, 00 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 06 Nov 1994 08:60:00 GMT",
        "Sun, 06 Nov 1994 08:49:61 GMT",
        "Sun, 06 Nov 1994 08:49:37:00 GMT",
        "Sun, 06 Nov 1994 8::37 GMT",
        "Sun, 06 Nov 1994 :: GMT",
        "Sun, 06 Nov 1994 008:49:37 GMT",
        "Sun, 06-Nov- 08:49:37 GMT",            // dangling dash
        "Sun, 06--Nov-94 08:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:37 GMT+0200x",
        "Sun, 06 Nov 1994 08h49 GMT",
        "1994-11-06T08:49:37Z",                  // ISO 8601 is none of ours
        "Sun, 99999999999999999999 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:37 +99999999999999999999",
        "Sun, 06 Nov 1994 99999999999999999999:49:37 GMT",
        "+",
        "-",
        ":",
        ",,,",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseCookieDate(text), std::nullopt);
    }
}

TEST(CookieDateTest, PinsDatesBeyondTheClockToItsEnds) {
    // A clock that counts nanoseconds in 64 bits spans roughly the years 1677 to 2262, so these
    // valid dates would overflow in a plain conversion. The zones of 99 hours 59 minutes push
    // further out, past the end of year 9999 and before the start of year 0, and must still end at
    // the nearer limit.
    EXPECT_EQ(ParseCookieDate("Fri, 31 Dec 9999 23:59:59 GMT"), Clock::time_point::max());
    EXPECT_EQ(ParseCookieDate("Fri, 31 Dec 9999 23:59:59 -9959"), Clock::time_point::max());
    EXPECT_EQ(ParseCookieDate("Sat, 01 Jan 0000 00:00:00 +9959"), Clock::time_point::min());
    EXPECT_EQ(ParseCookieDate("Wed, 01 Jan 1000 00:00:00 GMT"), Clock::time_point::min());
}

TEST(CookieDateTest, ReadsTextWithEmbeddedNulAndHighBytes) {
    using namespace std::string_literals;
    // The s suffix builds a std::string with its full length; as a plain C string the text would
    // end at the NUL and the zone would never be seen.
    EXPECT_EQ(ParseCookieDate("Sun, 06 Nov 1994 08:49:37\0GMT"s), kExample);  // NUL counts as a blank
    // Bytes above 0x7F are negative where char is signed. They count neither as blanks nor as a
    // zone name, so the date is refused.
    EXPECT_EQ(ParseCookieDate("Sun, 06 Nov 1994 08:49:37 \xC3\xA9"s), std::nullopt);
}

}  // namespace
}  // namespace tovrin::net
