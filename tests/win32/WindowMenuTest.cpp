// The window's menu on Windows under Wine: its items at the end of the
// window's system menu, what choosing them runs, F5 taken from the message
// loop, and the menu a right click on the window opens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/UiTestSeam.h"
#include "ui/WindowMenu.h"
#include "ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

using app::Id;
using app::WindowItem;
using app::WindowMenuHandlers;

TApplication& Application() {
    static int argc = 1;
    static char name[] = "window_menu_tests";
    static char* argv[] = {name, nullptr};
    static TApplication application(argc, argv);
    return application;
}

void Pump() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

UINT CommandOf(WindowItem item) {
    return win32::kWindowMenuFirstCommand + win32::kWindowMenuCommandStep * static_cast<UINT>(Id(item));
}

std::string MenuText(HMENU menu, UINT position) {
    char text[64] = {};
    const int length = GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetCaption("Tovrin");
        form.SetClientSize(181, 23);
    }
    void TearDown() override { Pump(); }

    WindowMenuHandlers Handlers() {
        return WindowMenuHandlers{
            .refreshNow = [this] { calls.push_back("refresh"); },
            .noticesSwitched = [this](bool on) { calls.push_back(on ? "notices on" : "notices off"); },
            .iconSwitched = [this](bool on) { calls.push_back(on ? "icon on" : "icon off"); },
            .networkRefreshSwitched = [this](bool on) { calls.push_back(on ? "network on" : "network off"); },
        };
    }

    std::vector<std::string> calls;
    // The application first: it owns every form's window.
    TApplication& application = Application();
    TForm form;
};

TEST_F(WindowMenuTest, ItsItemsEndTheSystemMenuAndRunTheirHandlers) {
    const HMENU system = GetSystemMenu(form.Widget(), FALSE);
    ASSERT_NE(system, nullptr);
    const int before = GetMenuItemCount(system);
    {
        TWindowMenu menu(form);
        app::FillWindowMenu(menu, Handlers());
        // A separator, "Settings...", "History...", "Refresh now" with its key, a separator, the six switches.
        ASSERT_EQ(GetMenuItemCount(system), before + 11);
        const auto at = [&](int fromEnd) { return static_cast<UINT>(GetMenuItemCount(system) - fromEnd); };
        EXPECT_EQ(MenuText(system, at(10)), "Settings...");
        EXPECT_EQ(MenuText(system, at(9)), "History...");
        EXPECT_EQ(MenuText(system, at(8)), "Refresh now\tF5");
        EXPECT_EQ(MenuText(system, at(6)), "Refresh on network change");
        EXPECT_EQ(MenuText(system, at(5)), "Use the system's proxy");
        EXPECT_EQ(MenuText(system, at(4)), "Change notices");
        EXPECT_EQ(MenuText(system, at(3)), "IPv6 address");
        EXPECT_EQ(MenuText(system, at(2)), "Tray icon");
        EXPECT_EQ(MenuText(system, at(1)), "Failures in the tray");
        EXPECT_EQ(ForTesting::WindowMenuProbe::ItemText(menu, Id(WindowItem::RefreshNow)), "Refresh now");

        menu.SetItemChecked(Id(WindowItem::TrayIcon), true);
        EXPECT_TRUE(ForTesting::WindowMenuProbe::ItemChecked(menu, Id(WindowItem::TrayIcon)));
        EXPECT_TRUE(calls.empty()) << "setting the check mark runs nothing";

        // The commands as the system menu sends them, with the low bits it may set.
        for (const WindowItem item : {WindowItem::RefreshNow, WindowItem::NetworkRefresh, WindowItem::ChangeNotices,
                                      WindowItem::TrayIcon}) {
            SendMessageA(form.Widget(), WM_SYSCOMMAND, CommandOf(item) | 0x2, 0);
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "network on", "notices on", "icon off"}));
        EXPECT_TRUE(ForTesting::WindowMenuProbe::ItemChecked(menu, Id(WindowItem::ChangeNotices)));
        EXPECT_FALSE(ForTesting::WindowMenuProbe::ItemChecked(menu, Id(WindowItem::TrayIcon)));
    }
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(form.Widget(), FALSE)), before) << "gone with the menu";
}

// F5 pressed anywhere in the window, as the program's loop sees it; a key
// held down asks once.
TEST_F(WindowMenuTest, F5IsTakenFromTheLoopForRefreshNow) {
    TWindowMenu menu(form);
    app::FillWindowMenu(menu, Handlers());
    const HWND child = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, form.Widget(), nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    const struct {
        const char* what;
        HWND window;
        WPARAM key;
        LPARAM flags;
        bool taken;
    } cases[] = {
        {"F5 in a box of the window", child, VK_F5, 1, true},
        {"F5 on the window itself", form.Widget(), VK_F5, 1, true},
        {"F5 held down", child, VK_F5, 1 | (LPARAM{1} << 30), true},
        {"another key", child, VK_F6, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MSG message{};
        message.hwnd = c.window;
        message.message = WM_KEYDOWN;
        message.wParam = c.key;
        message.lParam = c.flags;
        EXPECT_EQ(win32::TranslateWindowMenuKey(message), c.taken);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "refresh"}));
    MSG elsewhere{};
    elsewhere.hwnd = GetDesktopWindow();
    elsewhere.message = WM_KEYDOWN;
    elsewhere.wParam = VK_F5;
    EXPECT_FALSE(win32::TranslateWindowMenuKey(elsewhere)) << "a window without the menu";
    DestroyWindow(child);
}

// A right click on the window opens the system menu there, with the items.
TEST_F(WindowMenuTest, ARightClickOnTheWindowOpensItsMenu) {
    TWindowMenu menu(form);
    app::FillWindowMenu(menu, Handlers());
    form.Show();
    static int itemsShown;
    itemsShown = -1;
    // The menu runs its own loop; a timer looks at it from there and closes it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
        if (const HWND popup = FindWindowA("#32768", nullptr); popup != nullptr && IsWindowVisible(popup)) {
            const auto shown = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
            itemsShown = shown != nullptr ? GetMenuItemCount(shown) : 0;
            EndMenu();
        }
    });
    POINT between{120, 20};  // below the labels, inside the window
    ClientToScreen(form.Widget(), &between);
    SendMessageA(form.Widget(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form.Widget()),
                 MAKELPARAM(between.x, between.y));
    KillTimer(nullptr, timer);
    EXPECT_EQ(itemsShown, GetMenuItemCount(GetSystemMenu(form.Widget(), FALSE)));
    EXPECT_TRUE(calls.empty()) << "closed without a choice";
}

}  // namespace
}  // namespace tovrin::ui
