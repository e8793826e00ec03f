// The Windows timer and message boxes under a real message loop: a refused
// timer, long intervals, and boxes that stack while ticks go on failing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/UiTestSeam.h"
#include "platform/ui/win32/Win32Window.h"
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
        EXPECT_FALSE(ForTesting::TimerProbe::Running(timer));
    }
    EXPECT_EQ(ForTesting::TimerProbe::Interval(timer), 300000u);
    EXPECT_NO_THROW(timer.SetInterval(300000));
    EXPECT_FALSE(ForTesting::TimerProbe::Running(timer));

    ForTesting::SetSystemTimerLimit(-1);
    timer.SetInterval(60000);
    EXPECT_TRUE(ForTesting::TimerProbe::Running(timer));
    timer.SetInterval(0);
    EXPECT_FALSE(ForTesting::TimerProbe::Running(timer));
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
        EXPECT_TRUE(ForTesting::TimerProbe::Running(longTimer));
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
    EXPECT_FALSE(::IsWindow(boxes.front()));
    EXPECT_FALSE(::IsWindow(boxes.back()));
}

// The end of the session ends the loop with WM_QUIT: every open box ends
// with it, newest first, and the quit reaches the loop under them.
TEST_F(TimerAndBoxTest, AQuitEndsEveryOpenBoxAndReachesTheLoopBelow) {
    int opened = 0;
    std::vector<int> returned;
    ForTesting::SetModalBoxObserver([&](HWND) {
        if (++opened < 3) {
            const int mine = opened;
            ShowModalBox("inner", "tovrin", kErrorBoxFlags);
            returned.push_back(mine + 1);
            return;
        }
        ::PostQuitMessage(7);
    });
    ShowModalBox("outer", "tovrin", kErrorBoxFlags);
    returned.push_back(1);
    EXPECT_EQ(returned, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(OpenModalBoxes(), 0);
    MSG message{};
    ASSERT_NE(::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), FALSE);
    EXPECT_EQ(message.wParam, 7u);
}

// While a box is open, the program's visible windows are disabled and its
// hidden ones are not; afterwards the disabled ones are enabled again and the
// window that was active is active again.
TEST_F(TimerAndBoxTest, ABoxDisablesTheVisibleWindowsWhileItIsOpen) {
    HWND shown = ::CreateWindowExA(0, "STATIC", "shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                   nullptr, nullptr, nullptr);
    HWND hidden = ::CreateWindowExA(0, "STATIC", "hidden", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(shown, nullptr);
    ::SetActiveWindow(shown);
    bool shownEnabled = true;
    bool hiddenEnabled = false;
    std::string seen;
    ForTesting::SetModalBoxObserver([&](HWND box) {
        shownEnabled = ::IsWindowEnabled(shown) != FALSE;
        hiddenEnabled = ::IsWindowEnabled(hidden) != FALSE;
        seen = DescribeBox(box);
        CloseModalBoxes();
    });
    ShowModalBox("Read timed out.", "tovrin", kErrorBoxFlags);
    EXPECT_EQ(seen, "tovrin|Read timed out.");
    EXPECT_FALSE(shownEnabled);
    EXPECT_TRUE(hiddenEnabled);
    EXPECT_TRUE(::IsWindowEnabled(shown));
    EXPECT_EQ(::GetActiveWindow(), shown);
    EXPECT_EQ(OpenModalBoxes(), 0);
    ::DestroyWindow(hidden);
    ::DestroyWindow(shown);
}

// What would act on the box rather than show is written out; the Windows
// box reads the rest in the ANSI code page, as it came.
TEST_F(TimerAndBoxTest, ControlCharactersInABoxAreWrittenOut) {
    std::string seen;
    ForTesting::SetModalBoxObserver([&](HWND box) {
        seen = DescribeBox(box);
        CloseModalBoxes();
    });
    ShowModalBox("HTTP/1.1 404 Not\x1B[2J\x07 Found\r!\r\nnext line \xE9", "tovrin", kErrorBoxFlags);
    EXPECT_EQ(seen, "tovrin|HTTP/1.1 404 Not\\x1B[2J\\x07 Found\\x0D!\r\nnext line \xE9");
}

// The error box belongs to the application's hidden window, so that it has no
// taskbar button of its own; the last-resort box has no owner.
TEST_F(TimerAndBoxTest, ErrorBoxesBelongToTheApplicationWindowTheLastResortBoxToNone) {
    int argc = 1;
    char name[] = "tovrin";
    char* argv[] = {name, nullptr};
    TApplication application(argc, argv);
    ASSERT_NE(win32::ApplicationWindow(), nullptr);
    const struct {
        unsigned flags;
        HWND owner;
    } cases[] = {{kErrorBoxFlags, win32::ApplicationWindow()}, {kFatalErrorBoxFlags, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        HWND owner = reinterpret_cast<HWND>(-1);
        ForTesting::SetModalBoxObserver([&](HWND box) {
            owner = ::GetWindow(box, GW_OWNER);
            CloseModalBoxes();
        });
        ShowModalBox("text", "caption", c.flags);
        EXPECT_EQ(owner, c.owner);
    }
}

}  // namespace
}  // namespace tovrin::ui
