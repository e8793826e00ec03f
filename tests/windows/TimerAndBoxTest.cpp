// The Windows timer and message boxes under a real message loop: a refused
// timer, long intervals, and boxes that stack while ticks go on failing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/UiTestSeam.h"
#include "tests/windows/BoxWindows.h"

namespace tovrin::ui {
namespace {

using testing::DescribeBox;

// Pumps this thread's messages until `done` holds. A hang guard ends the loop
// after a long while, so that a fault fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done) {
    constexpr UINT kHangGuardMs = 60000;
    const UINT_PTR guard = ::SetTimer(nullptr, 0, kHangGuardMs, nullptr);
    bool gaveUp = false;
    MSG message{};
    while (!done()) {
        if (::GetMessageA(&message, nullptr, 0, 0) <= 0) break;
        if (message.hwnd == nullptr && message.message == WM_TIMER && message.wParam == guard) {
            gaveUp = true;
            break;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    ::KillTimer(nullptr, guard);
    return !gaveUp && done();
}

class TimerAndBoxTest : public ::testing::Test {
protected:
    void TearDown() override {
        ForTesting::SetSystemTimerLimit(-1);
        ForTesting::SetModalBoxObserver(nullptr);
        SetFailureReporter(nullptr);
    }
};

// A refused timer: the setter fails with the class and message the error
// display shows, the value stays, the timer stays stopped, and setting the
// same value again does not try again.
TEST_F(TimerAndBoxTest, ARefusedTimerFailsWithNotEnoughTimersAvailable) {
    TTimer timer;
    ForTesting::SetSystemTimerLimit(0);
    const std::vector<std::function<void()>> refused = {
        [&] { timer.SetOnTimer([] {}); },
        [&] { timer.SetInterval(300000); },
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            refused[i]();
            ADD_FAILURE() << "the timer was not refused";
        } catch (const EOutOfResources& e) {
            EXPECT_STREQ(e.ClassName(), "EOutOfResources");
            EXPECT_EQ(e.Message(), "Not enough timers available");
        }
        EXPECT_FALSE(timer.Running());
    }
    EXPECT_EQ(timer.Interval(), 300000u);
    EXPECT_NO_THROW(timer.SetInterval(300000));
    EXPECT_FALSE(timer.Running());

    ForTesting::SetSystemTimerLimit(-1);
    timer.SetInterval(60000);
    EXPECT_TRUE(timer.Running());
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
}

// Intervals above what one Windows timer waits (0x7FFFFFFF ms) are waited
// in parts: such a timer runs and does not tick early while a short one
// ticks several times. Handing the value to SetTimer as it is would make
// it wrap or be cut short.
TEST_F(TimerAndBoxTest, LongIntervalsDoNotTickEarly) {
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
        EXPECT_TRUE(longTimer.Running());
        EXPECT_TRUE(PumpUntil([&] { return shortTicks >= 5; }));
        EXPECT_EQ(longTicks, 0);
    }
}

// A handler that fails on every tick: each failure opens one more box inside
// the loop of the box before it, the older box is disabled while the newer is
// open, and closing them all unwinds every call that opened one.
TEST_F(TimerAndBoxTest, BoxesStackOnFailedTicksAndCloseNewestFirst) {
    SetFailureReporter([](const void*, std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Exception& e) {
            ShowModalBox(e.Message() + ".", "tovrin", kErrorBoxFlags);
        }
    });
    int ticks = 0;
    TTimer timer;
    std::vector<HWND> boxes;
    std::vector<std::string> seen;
    bool olderBoxDisabled = false;
    timer.SetInterval(30);
    ForTesting::SetModalBoxObserver([&](HWND box) {
        boxes.push_back(box);
        seen.push_back(DescribeBox(box));
        if (OpenModalBoxes() < 2) return;  // the next tick opens another
        // Two open: the first is among the windows the second disabled.
        olderBoxDisabled = ::IsWindowEnabled(boxes.front()) == FALSE;
        timer.SetInterval(0);
        CloseModalBoxes();
    });
    timer.SetOnTimer([&] {
        ++ticks;
        throw Exception("Socket Error # 10061\r\nConnection refused");
    });
    EXPECT_TRUE(PumpUntil([&] { return seen.size() >= 2 && OpenModalBoxes() == 0; }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(ticks, 2);
    for (const std::string& box : seen) EXPECT_EQ(box, "tovrin|Socket Error # 10061\r\nConnection refused.");
    EXPECT_TRUE(olderBoxDisabled);
    EXPECT_FALSE(::IsWindow(boxes.front()));
    EXPECT_FALSE(::IsWindow(boxes.back()));
}

}  // namespace
}  // namespace tovrin::ui
