/*
 * Ties the program's list of menu items to a window's native menu. Ids come from items_ and are
 * used on both sides; a choice in the native menu goes back to items_, which is told which menu
 * sent it.
 */
#include "ui/WindowMenu.h"

#include "ui/Form.h"
#include "ui/UiTestSeam.h"

namespace tovrin::ui {

// The native menu attaches to the form's widget, so that widget must exist before this runs.
TWindowMenu::TWindowMenu(TForm& form)
    : items_([this](MenuItemId id, bool checked) { native_.SetItemChecked(id, checked); }),
      native_(form.Widget(), [this](MenuItemId id) { items_.Chosen(this, id); }) {}

TWindowMenu::~TWindowMenu() = default;

MenuItemId TWindowMenu::AddItem(MenuItem item) {
    // The native menu reads the item first, because the next line moves it away.
    native_.AddItem(item);
    return items_.Add(std::move(item));
}

void TWindowMenu::SetItemEnabled(MenuItemId id, bool enabled) {
    items_.SetEnabled(id, enabled);
    native_.SetItemEnabled(id, enabled);
}

void TWindowMenu::SetItemVisible(MenuItemId id, bool visible) { native_.SetItemVisible(items_.Known(id), visible); }

// The native check mark follows through the callback given to items_ in the constructor.
void TWindowMenu::SetItemChecked(MenuItemId id, bool checked) { items_.SetChecked(id, checked); }

std::string ForTesting::WindowMenuProbe::ItemText(const TWindowMenu& menu, MenuItemId id) {
    return menu.native_.ItemText(menu.items_.Known(id));
}
bool ForTesting::WindowMenuProbe::ItemEnabled(const TWindowMenu& menu, MenuItemId id) {
    return menu.native_.ItemEnabled(menu.items_.Known(id));
}
bool ForTesting::WindowMenuProbe::ItemChecked(const TWindowMenu& menu, MenuItemId id) {
    return menu.native_.ItemChecked(menu.items_.Known(id));
}
bool ForTesting::WindowMenuProbe::ItemVisible(const TWindowMenu& menu, MenuItemId id) {
    return menu.native_.ItemVisible(menu.items_.Known(id));
}
void ForTesting::WindowMenuProbe::Click(TWindowMenu& menu, MenuItemId id) {
    menu.native_.Click(menu.items_.Known(id));
}

}  // namespace tovrin::ui
