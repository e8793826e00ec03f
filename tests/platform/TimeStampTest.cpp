// The history's time stamps: ISO 8601 texts in UTC and with the local offset.
#include <gtest/gtest.h>

#include <string>

#include "platform/TimeStamp.h"

namespace tovrin::platform {
namespace {

TEST(TimeStampTest, TextsAreIso8601WithTheirOffset) {
    const struct {
        bool utc;
        int offsetMinutes;
        const char* text;
    } cases[] = {
        {true, 0, "2027-01-04T08:05:09Z"},
        {false, 0, "2027-01-04T08:05:09+00:00"},
        {false, 60, "2027-01-04T08:05:09+01:00"},
        {false, -330, "2027-01-04T08:05:09-05:30"},
        {false, 845, "2027-01-04T08:05:09+14:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoTimeText(2027, 1, 4, 8, 5, 9, c.utc, c.offsetMinutes), c.text);
    }
}

TEST(TimeStampTest, NowGivesBothTextsOfOneInstant) {
    const TimeStamps now = TimeStampsNow();
    ASSERT_EQ(now.utc.size(), 20u) << now.utc;
    ASSERT_EQ(now.local.size(), 25u) << now.local;
    EXPECT_EQ(now.utc.back(), 'Z');
    // Both from one instant: the seconds agree whatever the offset.
    EXPECT_EQ(now.utc.substr(17, 2), now.local.substr(17, 2));
}

}  // namespace
}  // namespace tovrin::platform
