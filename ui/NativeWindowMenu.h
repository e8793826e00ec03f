#pragma once
// What each port gives the window's menu (WindowMenu.h): the items in the
// window's own menu, and their keys. Which items there are, what they say,
// and what choosing one does are the program's; the window's menu keeps what
// each item does. One source per port (qt/, win32/).
#include <functional>
#include <memory>
#include <string>

#include "ui/MenuItem.h"
#include "ui/NativeWidget.h"

namespace tovrin::ui {

class NativeWindowMenu {
public:
    // Attaches to the menu of the window `form`; `chosen` hears an item
    // chosen there or by its key.
    NativeWindowMenu(NativeWidget form, std::function<void(MenuItemId id)> chosen);
    ~NativeWindowMenu();
    NativeWindowMenu(const NativeWindowMenu&) = delete;
    NativeWindowMenu& operator=(const NativeWindowMenu&) = delete;

    // Adds `item` at the end of the window's menu, enabled and unchecked,
    // under the next id (the items' count before it).
    void AddItem(const MenuItem& item);

    void SetItemEnabled(MenuItemId id, bool enabled);
    void SetItemChecked(MenuItemId id, bool checked);
    void SetItemVisible(MenuItemId id, bool visible);

    // What the window's menu holds, read back from it, and a choice as the
    // menu makes it: for the tests of every port.
    [[nodiscard]] std::string ItemText(MenuItemId id) const;
    [[nodiscard]] bool ItemEnabled(MenuItemId id) const;
    [[nodiscard]] bool ItemChecked(MenuItemId id) const;
    [[nodiscard]] bool ItemVisible(MenuItemId id) const;
    void Click(MenuItemId id);

private:
    struct Port;  // the port's own menu
    std::unique_ptr<Port> port_;
};

}  // namespace tovrin::ui
