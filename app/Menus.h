#pragma once
// The program's two menus: the tray icon's (DesktopExtras.h) and the main
// window's own (WindowCommands.h). Their items, texts and order are here;
// the window layer shows them.
#include <cstddef>
#include <functional>

#include "ui/MenuItem.h"
#include "ui/TrayIcon.h"
#include "ui/WindowMenu.h"

namespace tovrin::app {

// The items of the tray menu, top to bottom.
enum class TrayItem {
    CopyAddress,
    CopyIPv6Address,  // shown while the IPv6 address is fetched
    RefreshNow,
    ShowWindow,
    Settings,        // opens the settings window
    History,         // opens the history window
    ChangeNotices,   // checked while they are on
    ShowIPv6,        // checked while it is fetched too
    TrayIcon,        // checked while it is shown; unchecking hides it
    FailuresInTray,  // checked while failed refreshes are told there, not in boxes
    NetworkRefresh,  // checked while it is on
    SystemProxy,     // checked while the services are asked through the system's proxy
    StartAtLogin,    // checked while the session starts the program
    Quit,
};

// The items of the window's menu, top to bottom: the settings and history windows, a
// refresh now (also F5 anywhere in the window) and the switches of the tray
// menu, so that they can be reached while the tray icon is off or where
// there is no tray.
enum class WindowItem {
    Settings,    // opens the settings window
    History,     // opens the history window
    RefreshNow,  // also F5
    NetworkRefresh,
    SystemProxy,
    ChangeNotices,
    ShowIPv6,
    TrayIcon,
    FailuresInTray,
};

// An item's id in its menu: its place there.
[[nodiscard]] constexpr ui::MenuItemId Id(TrayItem item) noexcept {
    return ui::MenuItemId{static_cast<std::size_t>(item)};
}
[[nodiscard]] constexpr ui::MenuItemId Id(WindowItem item) noexcept {
    return ui::MenuItemId{static_cast<std::size_t>(item)};
}

// What the tray menu's items do; each runs at the boundary of an event: a
// failure goes to the error display, and the program goes on. The switches
// hear their new state, their check mark already flipped.
struct TrayMenuHandlers {
    std::function<void()> copyAddress;
    std::function<void()> refreshNow;
    // Also a click on the icon itself.
    std::function<void()> showWindow;
    std::function<void(bool on)> noticesSwitched;
    std::function<void(bool on)> iconSwitched;
    std::function<void()> quit;
    // Those below may be left out.
    std::function<void(bool on)> networkRefreshSwitched = nullptr;
    std::function<void(bool on)> startAtLoginSwitched = nullptr;
    // The menu is about to open: the moment to set check marks that follow
    // what the system holds rather than what the program last wrote.
    std::function<void()> menuOpening = nullptr;
    std::function<void()> copyIPv6Address = nullptr;
    std::function<void(bool on)> ipv6Switched = nullptr;
    std::function<void(bool on)> failuresInTraySwitched = nullptr;
    std::function<void()> openSettings = nullptr;
    std::function<void(bool on)> systemProxySwitched = nullptr;
    std::function<void()> openHistory = nullptr;
};

// The same for the window's menu.
struct WindowMenuHandlers {
    std::function<void()> refreshNow;
    std::function<void(bool on)> noticesSwitched;
    std::function<void(bool on)> iconSwitched;
    std::function<void(bool on)> networkRefreshSwitched = nullptr;
    std::function<void(bool on)> ipv6Switched = nullptr;
    std::function<void(bool on)> failuresInTraySwitched = nullptr;
    std::function<void()> openSettings = nullptr;
    std::function<void(bool on)> systemProxySwitched = nullptr;
    std::function<void()> openHistory = nullptr;
};

// Puts the program's items in `tray`'s empty menu, every one enabled and
// unchecked, and `handlers` behind them and behind the icon.
void FillTrayMenu(ui::TTrayIcon& tray, TrayMenuHandlers handlers);
// The same for the window's menu.
void FillWindowMenu(ui::TWindowMenu& menu, WindowMenuHandlers handlers);

}  // namespace tovrin::app
