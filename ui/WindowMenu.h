#pragma once
// The main window's own menu: "Refresh now" (also F5 anywhere in the
// window) and the switches of the tray menu, so that they can be reached
// while the tray icon is off or where there is no tray. On Qt it is the
// window's context menu (a right click on the window or its labels) and
// follows the text boxes' own items in theirs; on Windows its items end the
// window's system menu (Alt+Space, a right click on the caption or the
// window). It changes nothing of how the window looks.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tovrin::ui {

class TForm;
class NativeWindowMenu;

namespace ForTesting {
struct WindowMenuProbe;  // see UiTestSeam.h
}

// The items of the window's menu, top to bottom.
enum class WindowItem {
    RefreshNow,     // "Refresh now", F5
    NetworkRefresh, // "Refresh on network change", checked while it is on
    ChangeNotices,  // "Change notices", checked while they are on
    ShowIPv6,       // "IPv6 address", checked while it is fetched too
    TrayIcon,       // "Tray icon", checked while it is shown
};
inline constexpr std::size_t kWindowItemCount = static_cast<std::size_t>(WindowItem::TrayIcon) + 1;

// What the items do. Each runs at the boundary of an event: a failure goes
// to the error display, and the program goes on.
struct WindowMenuHandlers {
    std::function<void()> refreshNow;
    std::function<void(bool on)> noticesSwitched;
    std::function<void(bool on)> iconSwitched;
    std::function<void(bool on)> networkRefreshSwitched = nullptr;
    std::function<void(bool on)> ipv6Switched = nullptr;
};

class TWindowMenu {
public:
    // Attaches the menu and its keys to `form`, whose controls exist by now.
    // Every item enabled, none checked.
    TWindowMenu(TForm& form, WindowMenuHandlers handlers);
    ~TWindowMenu();
    TWindowMenu(const TWindowMenu&) = delete;
    TWindowMenu& operator=(const TWindowMenu&) = delete;

    // For the switches: the check mark, without running the handler.
    void SetItemChecked(WindowItem item, bool checked);

private:
    friend struct ForTesting::WindowMenuProbe;

    // An item was chosen in the menu, or by its key: a switch flips first,
    // then its handler runs.
    void Chosen(WindowItem item);

    WindowMenuHandlers handlers_;
    bool checked_[kWindowItemCount] = {};
    std::unique_ptr<NativeWindowMenu> native_;
};

}  // namespace tovrin::ui
