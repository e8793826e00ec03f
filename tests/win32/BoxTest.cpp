// The message boxes on Windows: a quit ends every open box, the windows a box
// disables, and the box's owner. (Boxes that stack on the ticks of a timer
// are the timer's test, on every port: tests/platform/TimerTest.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/MessageBox.h"
#include "ui/UiTestSeam.h"
#include "ui/win32/Win32Window.h"
#include "tests/support/win32/BoxWindows.h"

namespace tovrin::ui {
namespace {

using testing::DescribeBox;

class BoxTest : public ::testing::Test {
protected:
    void TearDown() override { ForTesting::SetModalBoxObserver(nullptr); }
};

// The end of the session ends the loop with WM_QUIT: every open box ends
// with it, newest first, and the quit reaches the loop under them.
TEST_F(BoxTest, AQuitEndsEveryOpenBoxAndReachesTheLoopBelow) {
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
TEST_F(BoxTest, ABoxDisablesTheVisibleWindowsWhileItIsOpen) {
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
TEST_F(BoxTest, ControlCharactersInABoxAreWrittenOut) {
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
TEST_F(BoxTest, ErrorBoxesBelongToTheApplicationWindowTheLastResortBoxToNone) {
    ASSERT_NE(TApplication::Instance(), nullptr) << "made by the test program's main";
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
