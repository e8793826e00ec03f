#pragma once
// The program's items of a Windows menu (the tray's, the window's) as they
// are shown. A Windows menu cannot hide an item: the menu is filled anew
// without it, so each item keeps its check mark and greying, also those set
// while it was hidden.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ui/MenuItem.h"

namespace tovrin::ui::win32 {

struct ShownMenuItem {
    std::string text;
    bool separatorAfter = false;
    bool hidden = false;
    bool disabled = false;
    bool checked = false;
};

// Appends the items that are not hidden, in their order, each with the
// command `commandOf` gives its id.
template <typename Item, typename CommandOf>
void AppendShownItems(HMENU menu, const std::vector<Item>& items, CommandOf commandOf) {
    for (std::size_t place = 0; place < items.size(); ++place) {
        const ShownMenuItem& item = items[place];
        if (item.hidden) continue;
        const UINT flags = MF_STRING | (item.disabled ? MF_GRAYED : 0U) | (item.checked ? MF_CHECKED : 0U);
        AppendMenuA(menu, flags, commandOf(MenuItemId{place}), item.text.c_str());
        if (item.separatorAfter) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
}

inline void ShowItemEnabled(HMENU menu, ShownMenuItem& item, UINT command, bool enabled) {
    item.disabled = !enabled;
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

inline void ShowItemChecked(HMENU menu, ShownMenuItem& item, UINT command, bool checked) {
    item.checked = checked;
    CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Whether the menu is to be filled anew for it.
[[nodiscard]] inline bool MarkItemVisible(ShownMenuItem& item, bool visible) {
    if (item.hidden == !visible) return false;
    item.hidden = !visible;
    return true;
}

}  // namespace tovrin::ui::win32
