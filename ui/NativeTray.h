#pragma once
// What each port gives the tray icon (TrayIcon.h): the icon in the desktop's
// tray with its tooltip, and its menu. Which items there are, what they say,
// and what choosing one does are the program's; the tray icon keeps what
// each item does. One source per port (qt/, win32/).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/MenuItem.h"

namespace tovrin::ui {

class NativeTray {
public:
    struct Events {
        std::function<void(MenuItemId id)> chosen;  // an item clicked in the menu
        std::function<void()> iconClicked;          // the icon itself clicked (not for its menu)
        std::function<void()> menuOpening;          // the menu about to open, before it shows
    };

    // A hidden icon with the program's icon and an empty menu.
    explicit NativeTray(Events events);
    ~NativeTray();
    NativeTray(const NativeTray&) = delete;
    NativeTray& operator=(const NativeTray&) = delete;

    // Whether the desktop has a tray to show an icon in now.
    [[nodiscard]] static bool Available();

    // Adds `item` at the end of the menu, enabled and unchecked, under the
    // next id (the items' count before it).
    void AddItem(const MenuItem& item);

    void SetVisible(bool visible);
    void SetToolTip(std::string_view text);
    // The program's icon, or the same drawn with DimmedPixel.
    void SetDimmed(bool dimmed);
    void SetItemEnabled(MenuItemId id, bool enabled);
    void SetItemChecked(MenuItemId id, bool checked);
    void SetItemVisible(MenuItemId id, bool visible);
    void ShowMessage(std::string_view title, std::string_view body);

    // What the desktop is given, read back from the native icon and menu, and
    // a click on an item as the menu makes it: for the tests of every port.
    [[nodiscard]] std::string ToolTip() const;
    [[nodiscard]] std::string ItemText(MenuItemId id) const;
    [[nodiscard]] bool ItemEnabled(MenuItemId id) const;
    [[nodiscard]] bool ItemChecked(MenuItemId id) const;
    [[nodiscard]] bool ItemVisible(MenuItemId id) const;
    void Click(MenuItemId id);
    // Opens the menu as the user does, and closes it again.
    void OpenMenu();
    // The icon the desktop is given now, as 0xAARRGGBB pixels row by row.
    [[nodiscard]] std::vector<std::uint32_t> IconPixels() const;

private:
    struct Port;  // the port's own icon and menu
    std::unique_ptr<Port> port_;
};

}  // namespace tovrin::ui
