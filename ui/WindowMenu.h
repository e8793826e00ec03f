#pragma once
// The main window's own menu, of the program's items. On Qt it is the
// window's context menu (a right click on the window or its labels) and
// follows the text boxes' own items in theirs; on Windows its items end the
// window's system menu (Alt+Space, a right click on the caption or the
// window). An item's key chooses it anywhere in the window. It changes
// nothing of how the window looks.
#include "ui/MenuItem.h"
#include "ui/MenuItems.h"
#include "ui/NativeWindowMenu.h"

namespace tovrin::ui {

class TForm;

namespace ForTesting {
struct WindowMenuProbe;  // see UiTestSeam.h
}

class TWindowMenu {
public:
    // Attaches an empty menu to `form`, whose controls exist by now.
    explicit TWindowMenu(TForm& form);
    ~TWindowMenu();
    TWindowMenu(const TWindowMenu&) = delete;
    TWindowMenu& operator=(const TWindowMenu&) = delete;

    // Adds `item` at the end of the menu, enabled and unchecked. What it
    // does runs at the boundary of an event: a failure goes to the error
    // display, and the program goes on.
    MenuItemId AddItem(MenuItem item);

    // A greyed item does nothing when chosen, by the menu or by its key.
    void SetItemEnabled(MenuItemId id, bool enabled);
    // A hidden item is not in the menu at all.
    void SetItemVisible(MenuItemId id, bool visible);
    // For the switches: the check mark, without running what the item does.
    void SetItemChecked(MenuItemId id, bool checked);

private:
    friend struct ForTesting::WindowMenuProbe;

    MenuItems items_;
    NativeWindowMenu native_;
};

}  // namespace tovrin::ui
