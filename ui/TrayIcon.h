#pragma once
// The program's icon in the system tray, with a tooltip and a menu of the
// program's items. Where the desktop has no tray (no StatusNotifierItem host
// and no XEmbed tray), the icon is simply not shown, and everything else
// works without it. On Windows the icon is in the notification area.
#include <functional>
#include <string>
#include <string_view>

#include "ui/MenuItem.h"
#include "ui/MenuItems.h"
#include "ui/NativeTray.h"

namespace tovrin::ui {

namespace ForTesting {
struct TrayProbe;  // see UiTestSeam.h
}

class TTrayIcon {
public:
    // Made hidden, with the program's icon and an empty menu.
    TTrayIcon();
    ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // Whether the desktop has a tray to show the icon in now.
    [[nodiscard]] static bool Available();

    // Adds `item` at the end of the menu, enabled and unchecked. What it
    // does runs at the boundary of an event: a failure goes to the error
    // display, and the program goes on.
    MenuItemId AddItem(MenuItem item);

    // A click on the icon itself (not for its menu).
    std::function<void()> OnClick;
    // The menu is about to open: the moment to set check marks that follow
    // what the system holds rather than what the program last wrote.
    std::function<void()> OnMenuOpening;

    void SetVisible(bool visible);
    // Shown as far as the program is concerned, whether or not a tray took it.
    [[nodiscard]] bool Visible() const noexcept { return visible_; }

    // Text crosses as the program's 8-bit text.
    void SetToolTip(std::string_view text);

    // The icon drawn dimmed (DimmedIcon.h), for an address that may no
    // longer be current; the program's own icon otherwise.
    void SetDimmed(bool dimmed);

    // A greyed item does nothing when chosen.
    void SetItemEnabled(MenuItemId id, bool enabled);
    // A hidden item is not in the menu at all.
    void SetItemVisible(MenuItemId id, bool visible);
    // For the switches: the check mark, without running what the item does.
    void SetItemChecked(MenuItemId id, bool checked);

    // A message from the icon, for desktops without a notification service.
    void ShowMessage(std::string_view title, std::string_view body);

private:
    friend struct ForTesting::TrayProbe;

    bool visible_ = false;
    MenuItems items_;
    NativeTray native_;
};

}  // namespace tovrin::ui
