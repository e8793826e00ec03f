#include "platform/ui/TimerSchedule.h"

#include <gtest/gtest.h>

namespace tovrin::ui {
namespace {

using std::chrono::milliseconds;

TEST(TimerScheduleTest, TicksStayOnTheGridAndMissedOnesCollapse) {
    const TimerClock::time_point start{};
    const struct {
        long long nowMs;
        std::uint32_t period;
        long long dueMs;
    } cases[] = {
        {0, 1000, 1000},
        {999, 1000, 1000},
        {1000, 1000, 2000},  // the tick at 1000 ran: the next is one period on
        {3500, 1000, 4000},  // three periods missed while busy: one tick, phase kept
        {0, 4294967295u, 4294967295LL},
        {4294967295LL, 4294967295u, 8589934590LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nowMs);
        EXPECT_EQ(NextDue(start, start + milliseconds(c.nowMs), c.period), start + milliseconds(c.dueMs));
    }
}

TEST(TimerScheduleTest, LongWaitsAreCutToWhatQtCanWait) {
    EXPECT_EQ(WaitSliceMs(-5), 0);
    EXPECT_EQ(WaitSliceMs(1024), 1024);
    EXPECT_EQ(WaitSliceMs(2147483647LL), 2147483647);
    EXPECT_EQ(WaitSliceMs(4294907296LL), 2147483647) << "never wraps to a short wait";
}

}  // namespace
}  // namespace tovrin::ui
