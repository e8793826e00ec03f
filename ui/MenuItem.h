#pragma once
// An item of a menu the window layer shows (the tray icon's, the window's):
// what it says and what choosing it does. Which items a menu holds, in what
// order, is the program's.
#include <cstddef>
#include <functional>
#include <string>

namespace tovrin::ui {

// A key that chooses an item while the window is active.
enum class MenuKey { None, F5 };

// An item's place in its menu, counted from 0 in the order the items were
// added; the menu hands it back when the item is added.
enum class MenuItemId : std::size_t {};

struct MenuItem {
    // The program's 8-bit text.
    std::string text;
    // A switch carries a check mark; chosen, the mark flips first and then
    // `switched` hears the new state. Anything else runs `command`.
    bool checkable = false;
    std::function<void()> command = nullptr;
    std::function<void(bool on)> switched = nullptr;
    // Where the window's menu has keys; the tray menu has none.
    MenuKey shortcut = MenuKey::None;
    bool separatorAfter = false;
};

}  // namespace tovrin::ui
