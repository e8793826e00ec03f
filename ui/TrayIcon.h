#pragma once
// The program's icon in the system tray, with a tooltip and a menu. Where the
// desktop has no tray (no StatusNotifierItem host and no XEmbed tray), the
// icon is simply not shown, and everything else works without it. On Windows the
// icon is in the notification area.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tovrin::ui {

class NativeTray;

namespace ForTesting {
struct TrayProbe;  // see UiTestSeam.h
}

// The items of the tray menu, top to bottom.
enum class TrayItem {
    CopyAddress,    // "Copy address"
    CopyIPv6Address,  // "Copy IPv6 address", shown while the IPv6 address is fetched
    RefreshNow,     // "Refresh now"
    ShowWindow,     // "Show Tovrin"
    ChangeNotices,  // "Change notices", checked while they are on
    ShowIPv6,       // "IPv6 address", checked while it is fetched too
    TrayIcon,       // "Tray icon", checked while it is shown; unchecking hides it
    NetworkRefresh, // "Refresh on network change", checked while it is on
    StartAtLogin,   // "Start at login", checked while the session starts the program
    Quit,           // "Quit"
};
inline constexpr std::size_t kTrayItemCount = static_cast<std::size_t>(TrayItem::Quit) + 1;

// What the menu items do. Each runs at the boundary of an event: a failure
// goes to the error display, and the program goes on.
struct TrayMenuHandlers {
    std::function<void()> copyAddress;
    std::function<void()> refreshNow;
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
};

class TTrayIcon {
public:
    // Made hidden, with the program's icon; every item enabled, none checked.
    explicit TTrayIcon(TrayMenuHandlers handlers);
    ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // Whether the desktop has a tray to show the icon in now.
    [[nodiscard]] static bool Available();

    void SetVisible(bool visible);
    // Shown as far as the program is concerned, whether or not a tray took it.
    [[nodiscard]] bool Visible() const noexcept { return visible_; }

    // Text crosses as the program's 8-bit text.
    void SetToolTip(std::string_view text);

    // The icon drawn dimmed (DimmedIcon.h), for an address that may no
    // longer be current; the program's own icon otherwise.
    void SetDimmed(bool dimmed);

    void SetItemEnabled(TrayItem item, bool enabled);
    // A hidden item is not in the menu at all.
    void SetItemVisible(TrayItem item, bool visible);
    // For the switches: the check mark, without running the handler.
    void SetItemChecked(TrayItem item, bool checked);

    // A message from the icon, for desktops without a notification service.
    void ShowMessage(std::string_view title, std::string_view body);

private:
    friend struct ForTesting::TrayProbe;

    // An item was chosen in the menu: a disabled one does nothing, a switch
    // flips first, then its handler runs.
    void Chosen(TrayItem item);
    void MenuOpening();

    TrayMenuHandlers handlers_;
    bool visible_ = false;
    bool disabled_[kTrayItemCount] = {};  // every item starts enabled
    bool checked_[kTrayItemCount] = {};
    std::unique_ptr<NativeTray> native_;
};

}  // namespace tovrin::ui
