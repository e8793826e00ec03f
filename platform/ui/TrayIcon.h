#pragma once
// The program's icon in the system tray, with a tooltip and a menu. Where the
// desktop has no tray (no StatusNotifierItem host and no XEmbed tray), the
// icon is simply not shown; everything else goes on as before. On Windows the
// icon is in the notification area.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tovrin::ui {

// The items of the tray menu, top to bottom.
enum class TrayItem {
    CopyAddress,    // "Copy address"
    ShowWindow,     // "Show Tovrin"
    ChangeNotices,  // "Change notices", checked while they are on
    TrayIcon,       // "Tray icon", checked while it is shown; unchecking hides it
    Quit,           // "Quit"
};

// What the menu items do. Each runs at the boundary of an event: a failure
// goes to the error display, and the program goes on.
struct TrayMenuHandlers {
    std::function<void()> copyAddress;
    std::function<void()> showWindow;
    std::function<void(bool on)> noticesSwitched;
    std::function<void(bool on)> iconSwitched;
    std::function<void()> quit;
};

class TTrayIcon {
public:
    // Made hidden, with the program's icon.
    explicit TTrayIcon(TrayMenuHandlers handlers);
    ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // Whether the desktop has a tray to show the icon in now.
    [[nodiscard]] static bool Available();

    void SetVisible(bool visible);
    [[nodiscard]] bool Visible() const;

    // Text crosses as the program's 8-bit text.
    void SetToolTip(std::string_view text);
    [[nodiscard]] std::string ToolTip() const;

    void SetItemEnabled(TrayItem item, bool enabled);
    [[nodiscard]] bool ItemEnabled(TrayItem item) const;
    // For the two switches: the check mark, without running the handler.
    void SetItemChecked(TrayItem item, bool checked);
    [[nodiscard]] bool ItemChecked(TrayItem item) const;
    [[nodiscard]] std::string ItemText(TrayItem item) const;

    // Runs an item as a click on it in the menu does; a switch flips first.
    // A disabled item does nothing.
    void Trigger(TrayItem item);

    // A message from the icon, for desktops without a notification service.
    void ShowMessage(std::string_view title, std::string_view body);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovrin::ui
