#pragma once
// What each port gives the tray icon (TrayIcon.h): the icon in the desktop's
// tray with its tooltip, and the menu drawn from the tray icon's table. Which
// items there are, what they say, and what choosing one does are the tray
// icon's.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/TrayIcon.h"

namespace tovrin::ui {

struct TrayMenuEntry {
    TrayItem item;
    std::string_view text;
    bool checkable;
    bool separatorAfter;
};

class NativeTray {
public:
    struct Events {
        std::function<void(TrayItem item)> chosen;  // an item clicked in the menu
        std::function<void()> iconClicked;          // the icon itself clicked (not for its menu)
        std::function<void()> menuOpening;          // the menu about to open, before it shows
    };

    NativeTray() = default;
    NativeTray(const NativeTray&) = delete;
    NativeTray& operator=(const NativeTray&) = delete;
    virtual ~NativeTray() = default;

    virtual void SetVisible(bool visible) = 0;
    virtual void SetToolTip(std::string_view text) = 0;
    // The program's icon, or the same drawn with DimmedPixel.
    virtual void SetDimmed(bool dimmed) = 0;
    virtual void SetItemEnabled(TrayItem item, bool enabled) = 0;
    virtual void SetItemChecked(TrayItem item, bool checked) = 0;
    virtual void SetItemVisible(TrayItem item, bool visible) = 0;
    virtual void ShowMessage(std::string_view title, std::string_view body) = 0;

    // What the desktop is given, read back from the native icon and menu, and
    // a click on an item as the menu makes it: for the tests of every port.
    [[nodiscard]] virtual std::string ToolTip() const = 0;
    [[nodiscard]] virtual std::string ItemText(TrayItem item) const = 0;
    [[nodiscard]] virtual bool ItemEnabled(TrayItem item) const = 0;
    [[nodiscard]] virtual bool ItemChecked(TrayItem item) const = 0;
    [[nodiscard]] virtual bool ItemVisible(TrayItem item) const = 0;
    virtual void Click(TrayItem item) = 0;
    // Opens the menu as the user does, and closes it again.
    virtual void OpenMenu() = 0;
    // The icon the desktop is given now, as 0xAARRGGBB pixels row by row.
    [[nodiscard]] virtual std::vector<std::uint32_t> IconPixels() const = 0;
};

// A hidden icon with the program's icon and a menu of `menu`, in its order.
[[nodiscard]] std::unique_ptr<NativeTray> MakeNativeTray(std::span<const TrayMenuEntry> menu,
                                                         NativeTray::Events events);

}  // namespace tovrin::ui
