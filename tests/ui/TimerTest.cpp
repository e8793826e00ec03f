// The timer on every port, under the port's real event loop: when it ticks
// (the grid, missed ticks, waits no system timer takes in one go), what
// setting its interval does, a refused system timer, and ticks that go on
// inside the loops of the message boxes their handlers open.
#include "ui/Timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "ui/Dispatch.h"
#include "ui/MessageBox.h"
#include "ui/TimerSchedule.h"
#include "ui/UiTestSeam.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RaisedBy.h"

namespace tovrin::ui {
namespace {

using std::chrono::milliseconds;
using test::PumpUntil;
using test::Raised;
using test::RaisedBy;

const Raised kRefused{"EOutOfResources", "Not enough timers available"};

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

TEST(TimerScheduleTest, LongWaitsAreCutToWhatOneSystemTimerWaits) {
    EXPECT_EQ(WaitSliceMs(-5), 0);
    EXPECT_EQ(WaitSliceMs(1024), 1024);
    EXPECT_EQ(WaitSliceMs(2147483647LL), 2147483647);
    EXPECT_EQ(WaitSliceMs(4294907296LL), 2147483647) << "never wraps to a short wait";
}

class TimerTest : public ::testing::Test {
protected:
    void TearDown() override {
        ForTesting::SetSystemTimerLimit(-1);
        ForTesting::SetModalBoxObserver(nullptr);
        SetFailureReporter(nullptr);
    }
};

// A restart asks for a new system timer; with none to be had it is refused.
// So whether a call restarted the timer shows without waiting for a tick:
// the same interval keeps the timer running on its grid, another one (and a
// new handler) restarts it, 0 stops it.
TEST_F(TimerTest, TheSameIntervalKeepsItRunningAnotherRestartsItAndZeroStopsIt) {
    TTimer timer;
    timer.SetInterval(60000);
    timer.SetOnTimer([] {});
    ASSERT_TRUE(ForTesting::TimerProbe::Running(timer));
    ForTesting::SetSystemTimerLimit(0);
    const struct {
        const char* what;
        std::function<void()> call;
        Raised raised;
        bool runningAfter;
        std::uint32_t intervalAfter;
    } steps[] = {
        {"the same interval: no restart", [&] { timer.SetInterval(60000); }, {}, true, 60000},
        {"another interval: a restart", [&] { timer.SetInterval(30000); }, kRefused, false, 30000},
        {"the same again while stopped: no new try", [&] { timer.SetInterval(30000); }, {}, false, 30000},
        {"0 stops without asking for a timer", [&] { timer.SetInterval(0); }, {}, false, 0},
        {"a handler while stopped at 0: nothing to start", [&] { timer.SetOnTimer([] {}); }, {}, false, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(RaisedBy(step.call), step.raised);
        EXPECT_EQ(ForTesting::TimerProbe::Running(timer), step.runningAfter);
        EXPECT_EQ(ForTesting::TimerProbe::Interval(timer), step.intervalAfter);
    }

    ForTesting::SetSystemTimerLimit(-1);
    timer.SetInterval(1000);
    ASSERT_TRUE(ForTesting::TimerProbe::Running(timer));
    ForTesting::SetSystemTimerLimit(0);
    EXPECT_EQ(RaisedBy([&] { timer.SetOnTimer([] {}); }), kRefused) << "a new handler restarts the timer";
    EXPECT_FALSE(ForTesting::TimerProbe::Running(timer));
}

// A refused timer: the setter fails with the class and message the error
// display shows, the value stays, the timer stays stopped, and setting the
// same value again does not try again.
TEST_F(TimerTest, ARefusedTimerFailsWithNotEnoughTimersAvailable) {
    TTimer timer;
    ForTesting::SetSystemTimerLimit(0);
    const std::vector<std::function<void()>> refused = {
        [&] { timer.SetOnTimer([] {}); },
        [&] { timer.SetInterval(300000); },
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RaisedBy(refused[i]), kRefused);
        EXPECT_FALSE(ForTesting::TimerProbe::Running(timer));
    }
    EXPECT_EQ(ForTesting::TimerProbe::Interval(timer), 300000u);
    EXPECT_EQ(RaisedBy([&] { timer.SetInterval(300000); }), Raised{});
    EXPECT_FALSE(ForTesting::TimerProbe::Running(timer));

    ForTesting::SetSystemTimerLimit(-1);
    timer.SetInterval(60000);
    EXPECT_TRUE(ForTesting::TimerProbe::Running(timer));
    timer.SetInterval(0);
    EXPECT_FALSE(ForTesting::TimerProbe::Running(timer));
}

// Intervals above what one system timer waits (0x7FFFFFFF ms) are waited in
// parts: such a timer runs and does not tick early while a short one ticks
// several times. Handing the value to the system timer as it is would make
// it wrap or be cut short.
TEST_F(TimerTest, LongIntervalsDoNotTickEarly) {
    for (const std::uint32_t interval : {0x80000000u, 4294907296u, 4294967295u}) {
        SCOPED_TRACE(interval);
        int longTicks = 0;
        int shortTicks = 0;
        TTimer longTimer;
        longTimer.SetInterval(interval);
        longTimer.SetOnTimer([&] { ++longTicks; });
        TTimer shortTimer;
        shortTimer.SetInterval(20);
        shortTimer.SetOnTimer([&] { ++shortTicks; });
        EXPECT_TRUE(ForTesting::TimerProbe::Running(longTimer));
        EXPECT_TRUE(PumpUntil([&] { return shortTicks >= 5; }));
        EXPECT_EQ(longTicks, 0);
    }
}

// A handler that fails on every tick: each failure opens one more box inside
// the loop of the box before it, so the ticks go on while a box is open; the
// older box is disabled while the newer is open, and closing them all
// unwinds every call that opened one.
TEST_F(TimerTest, TicksGoOnInsideTheBoxesTheirHandlerOpens) {
    SetFailureReporter([](const void*, std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Exception& e) {
            ShowModalBox(e.Message() + ".", "tovrin", kErrorBoxFlags);
        }
    });
    int ticks = 0;
    TTimer timer;
    std::vector<test::WatchedBox> boxes;
    std::vector<std::string> seen;
    bool olderBoxDisabled = false;
    timer.SetInterval(30);
    ForTesting::SetModalBoxObserver([&](ForTesting::ModalBox box) {
        boxes.emplace_back(box);
        seen.push_back(boxes.back().Description());
        if (OpenModalBoxes() < 2) return;  // the next tick opens another
        // Two open: the first is among the windows the second disabled.
        olderBoxDisabled = !boxes.front().Enabled();
        CloseModalBoxes();
    });
    timer.SetOnTimer([&] {
        if (++ticks == 2) timer.SetInterval(0);  // the second box is the last
        throw Exception("Socket Error # 10061\r\nConnection refused");
    });
    EXPECT_TRUE(PumpUntil([&] { return seen.size() >= 2 && OpenModalBoxes() == 0; }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(ticks, 2);
    for (const std::string& box : seen) EXPECT_EQ(box, "tovrin|Socket Error # 10061\r\nConnection refused.");
    EXPECT_TRUE(olderBoxDisabled);
    EXPECT_FALSE(boxes.front().Exists());
    EXPECT_FALSE(boxes.back().Exists());
}

}  // namespace
}  // namespace tovrin::ui
