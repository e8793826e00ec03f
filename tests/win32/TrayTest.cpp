// The tray icon, the change notices' balloon, the clipboard and bringing the
// window to the front, on Windows under Wine: the notification area is Wine's
// (its explorer's tray), read back through Shell_NotifyIcon itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "ui/Application.h"
#include "ui/BringToFront.h"
#include "ui/Clipboard.h"
#include "ui/DesktopNotices.h"
#include "ui/Form.h"
#include "ui/TrayIcon.h"
#include "ui/UiTestSeam.h"
#include "ui/win32/NotifyIcon.h"
#include "tests/support/PumpUntil.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace tovrin::ui {
namespace {

using app::TrayItem;
using app::TrayMenuHandlers;
using test::PumpUntil;

// The program's icon windows in this process; the tray icon's and the
// notices' are told apart by the icon each holds.
std::vector<HWND> IconWindows() {
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, win32::kNotifyIconWindowClass, nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) found.push_back(window);
    }
    return found;
}

// Whether the notification area holds the icon `id` of any of this process's
// icon windows: changing nothing of an icon succeeds only for one that is there.
bool InNotificationArea(UINT id) {
    for (HWND window : IconWindows()) {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = id;
        if (Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE) return true;
    }
    return false;
}

std::string RawClipboardText() {
    if (OpenClipboard(nullptr) == FALSE) return "(clipboard busy)";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            text.assign(bytes, strnlen(bytes, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

struct Recorded {
    std::vector<std::string> calls;
    TrayMenuHandlers Handlers() {
        return TrayMenuHandlers{
            .copyAddress = [this] { calls.push_back("copy"); },
            .refreshNow = [this] { calls.push_back("refresh"); },
            .showWindow = [this] { calls.push_back("show"); },
            .noticesSwitched = [this](bool on) { calls.push_back(on ? "notices on" : "notices off"); },
            .iconSwitched = [this](bool on) { calls.push_back(on ? "icon on" : "icon off"); },
            .quit = [this] { calls.push_back("quit"); },
        };
    }
};

class TrayTest : public ::testing::Test {
protected:
    void TearDown() override { test::PumpPending(); }
};

// Wine's explorer keeps a notification area even without a tray on the X
// display, so the icon is added there as it would be on Windows.
TEST_F(TrayTest, TheIconIsInTheNotificationAreaOnlyWhileShown) {
    ASSERT_TRUE(TTrayIcon::Available());
    Recorded recorded;
    TTrayIcon tray;
    app::FillTrayMenu(tray, recorded.Handlers());
    EXPECT_FALSE(InNotificationArea(win32::kTrayIconId)) << "made hidden";
    tray.SetVisible(true);
    EXPECT_TRUE(tray.Visible());
    EXPECT_TRUE(InNotificationArea(win32::kTrayIconId));
    EXPECT_FALSE(InNotificationArea(win32::kTrayIconId + 7)) << "the probe tells icons apart";
    tray.SetVisible(false);
    EXPECT_FALSE(InNotificationArea(win32::kTrayIconId));
    tray.SetVisible(true);
    ASSERT_TRUE(InNotificationArea(win32::kTrayIconId));
    {
        TTrayIcon gone;
        app::FillTrayMenu(gone, recorded.Handlers());
    }
    EXPECT_TRUE(InNotificationArea(win32::kTrayIconId)) << "another icon's end leaves this one";
}

// The menu's items and what a click on them does are the tray menu's test,
// on every port (tests/ui/TrayMenuTest.cpp). Here: what the shell tells
// the icon's window. A left click on the icon brings the window up; the
// menu's commands come to the same window.
TEST_F(TrayTest, ALeftClickOnTheIconAndTheMenusCommandsReachTheirHandlers) {
    Recorded recorded;
    TTrayIcon tray;
    app::FillTrayMenu(tray, recorded.Handlers());
    tray.SetVisible(true);
    const std::vector<HWND> windows = IconWindows();
    ASSERT_EQ(windows.size(), 1u);
    SendMessageA(windows.front(), win32::kNotifyIconMessage, win32::kTrayIconId, WM_LBUTTONUP);
    for (const TrayItem item : {TrayItem::CopyAddress, TrayItem::Quit}) {
        SendMessageA(windows.front(), WM_COMMAND, win32::kTrayFirstCommand + static_cast<UINT>(app::Id(item)), 0);
    }
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"show", "copy", "quit"}));
}

// The notification area keeps 127 characters of a tooltip and of a balloon
// 63 of its title and 255 of its text: longer texts are cut, never overrun.
TEST_F(TrayTest, TextsAreCutToWhatTheNotificationAreaKeeps) {
    Recorded recorded;
    TTrayIcon tray;
    app::FillTrayMenu(tray, recorded.Handlers());
    tray.SetToolTip(std::string(300, 'x'));
    EXPECT_EQ(ui::ForTesting::TrayProbe::ToolTip(tray), std::string(127, 'x'));
    tray.SetToolTip("203.0.113.7");
    EXPECT_EQ(ui::ForTesting::TrayProbe::ToolTip(tray), "203.0.113.7");
    tray.SetVisible(true);
    tray.ShowMessage(std::string(100, 't'), std::string(1000, 'b'));
    EXPECT_TRUE(InNotificationArea(win32::kTrayIconId));
}

// A notice while the tray icon is shown goes to the fallback, which shows it
// from that icon; without the tray icon the notices put up an icon of their
// own for the balloon.
TEST_F(TrayTest, ANoticeComesFromTheTrayIconOrFromAnIconOfItsOwn) {
    constexpr UINT kNoticeIconId = 2;
    std::vector<std::string> fallen;
    TDesktopNotices notices("Tovrin", "tovrin", "org.example.tovrin", [&](const std::string& title, const std::string& body) {
        fallen.push_back(title + "|" + body);
    });
    notices.Show("Public IP address changed", "From 10.0.0.1 to 10.0.0.2");
    EXPECT_TRUE(fallen.empty());
    EXPECT_TRUE(InNotificationArea(kNoticeIconId));
    // The shell's word that the balloon has gone takes the icon away. (Wine 8
    // sends none by itself: this is the message Windows sends.)
    const std::vector<HWND> windows = IconWindows();
    ASSERT_EQ(windows.size(), 1u);
    SendMessageA(windows.front(), win32::kNotifyIconMessage, kNoticeIconId, NIN_BALLOONTIMEOUT);
    EXPECT_FALSE(InNotificationArea(kNoticeIconId));
    notices.Show("Public IP address changed", "From 10.0.0.2 to 10.0.0.1");
    EXPECT_TRUE(InNotificationArea(kNoticeIconId));

    Recorded recorded;
    TTrayIcon tray;
    app::FillTrayMenu(tray, recorded.Handlers());
    tray.SetVisible(true);
    notices.Show("Public IP address changed", "From 10.0.0.1 to 10.0.0.3");
    EXPECT_EQ(fallen, std::vector<std::string>{"Public IP address changed|From 10.0.0.1 to 10.0.0.3"});
    EXPECT_FALSE(InNotificationArea(kNoticeIconId)) << "one icon of the program at a time";
}

// While the address may be stale the notification area is given the
// program's icon dimmed: the same size and shape, every pixel gray; then the
// icon itself again.
TEST_F(TrayTest, TheIconDimsAndComesBack) {
    Recorded recorded;
    TTrayIcon tray;
    app::FillTrayMenu(tray, recorded.Handlers());
    tray.SetVisible(true);
    const std::vector<std::uint32_t> own = ui::ForTesting::TrayProbe::IconPixels(tray);
    ASSERT_FALSE(own.empty());
    const auto gray = [](std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) == ((pixel >> 8) & 0xFF) && ((pixel >> 8) & 0xFF) == (pixel & 0xFF);
    };
    const auto shows = [](std::uint32_t pixel) { return (pixel >> 24) != 0; };
    ASSERT_FALSE(std::all_of(own.begin(), own.end(), gray)) << "the program's icon has colours";

    tray.SetDimmed(true);
    const std::vector<std::uint32_t> dimmed = ui::ForTesting::TrayProbe::IconPixels(tray);
    ASSERT_EQ(dimmed.size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(shows(dimmed[i]), shows(own[i])) << "pixel " << i;
        if (shows(dimmed[i])) {
            EXPECT_TRUE(gray(dimmed[i])) << "pixel " << i;
        }
    }
    EXPECT_TRUE(InNotificationArea(win32::kTrayIconId));

    tray.SetDimmed(false);
    EXPECT_EQ(ui::ForTesting::TrayProbe::IconPixels(tray), own);
}

// The text goes to the clipboard as CF_TEXT, byte for byte (8-bit text in
// the ANSI code page), and comes back the same way.
TEST_F(TrayTest, ClipboardTakesAndGivesTheTextByteForByte) {
    for (const std::string text : {"203.0.113.7", "2001:db8::1%eth0", "caf\xE9", ""}) {
        SCOPED_TRACE(text);
        CopyToClipboard(text);
        EXPECT_EQ(RawClipboardText(), text);
        EXPECT_EQ(ClipboardText(), text);
    }
}

TEST_F(TrayTest, BringToFrontRestoresAMinimizedWindow) {
    TForm form;
    form.SetCaption("Tovrin");
    form.SetClientSize(181, 23);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.Visible(); }));
    form.SetState(WindowState::Minimized);
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(form.Widget()) != FALSE; }));
    BringToFront(form);
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(form.Widget()) == FALSE; }));
    EXPECT_EQ(form.State(), WindowState::Normal);
    EXPECT_TRUE(form.Visible());
}

}  // namespace
}  // namespace tovrin::ui
