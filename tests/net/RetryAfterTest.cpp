// How long a busy service asks to be left alone, read from its Retry-After
// value: seconds or an HTTP-date, bounded to a day, anything else ignored.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "net/RetryAfter.h"

namespace tovrin::net {
namespace {

using std::chrono::seconds;
using std::chrono::sys_days;

// Sun, 06 Nov 1994 08:49:37 GMT, the dates' example instant.
const auto kNow = std::chrono::system_clock::time_point(sys_days(std::chrono::year(1994) / 11 / 6)) +
                  std::chrono::hours(8) + std::chrono::minutes(49) + seconds(37);

struct RetryAfterCase {
    std::string value;
    std::optional<seconds> delay;
};

TEST(RetryAfterTest, ReadsSecondsOrADateBoundedToADayAndIgnoresAnythingElse) {
    const RetryAfterCase cases[] = {
        {"120", seconds(120)},
        {"0", seconds(0)},
        {" \t 7 \t", seconds(7)},                       // blanks around
        {"0000000000000000000000000000042", seconds(42)},  // leading zeros, however many
        {"86400", seconds(86400)},
        {"86401", seconds(86400)},                      // at most a day
        {"99999999999999999999999999999999", seconds(86400)},  // no overflow
        {"Sun, 06 Nov 1994 08:51:37 GMT", seconds(120)},  // a date two minutes on
        {"Sunday, 06-Nov-94 08:49:38 GMT", seconds(1)},
        {"Sun Nov  6 09:49:37 1994", seconds(3600)},
        {"Sun, 06 Nov 1994 08:49:37 GMT", seconds(0)},  // now
        {"Sat, 05 Nov 1994 08:49:37 GMT", seconds(0)},  // already past
        {"Mon, 01 Jan 1601 00:00:00 GMT", seconds(0)},  // long past
        {"Fri, 31 Dec 9999 23:59:59 GMT", seconds(86400)},  // far on: a day
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"1.5", std::nullopt},
        {"5 seconds", std::nullopt},
        {"0x10", std::nullopt},
        {"soon", std::nullopt},
        {std::string("12\0", 3), std::nullopt},
        {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RetryAfterDelay(c.value, kNow), c.delay) << testing::PrintToString(c.value);
    }
}

}  // namespace
}  // namespace tovrin::net
