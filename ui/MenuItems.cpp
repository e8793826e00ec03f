/*
 * Keeps the items in a vector that only grows, so an id, the item's index, stays good for the
 * menu's life. Calls taking an id check it through Known before they change anything, and Chosen
 * hands the item's function to Dispatch.
 */
#include "ui/MenuItems.h"

#include <stdexcept>

#include "ui/Dispatch.h"

namespace tovrin::ui {

MenuItemId MenuItems::Add(MenuItem item) {
    // The size before the push is the new index: the third item added gets id 2.
    const MenuItemId id{entries_.size()};
    entries_.push_back({.item = std::move(item)});
    return id;
}

MenuItemId MenuItems::Known(MenuItemId id) const {
    if (static_cast<std::size_t>(id) >= entries_.size()) throw std::out_of_range("no such menu item");
    return id;
}

MenuItems::Entry& MenuItems::EntryOf(MenuItemId id) { return entries_[static_cast<std::size_t>(Known(id))]; }

void MenuItems::SetEnabled(MenuItemId id, bool enabled) { EntryOf(id).enabled = enabled; }

bool MenuItems::SetChecked(MenuItemId id, bool checked) {
    Entry& entry = EntryOf(id);
    if (!entry.item.checkable) return false;
    entry.checked = checked;
    // Runs even when the state is unchanged, so the native mark is set again each time.
    showChecked_(id, checked);
    return true;
}

void MenuItems::Chosen(const void* sender, MenuItemId id) {
    const Entry& entry = EntryOf(id);
    if (!entry.enabled) return;
    // Copies: what runs may add items, and the entries move.
    if (!entry.item.checkable) {
        const std::function<void()> command = entry.item.command;
        if (command) Dispatch(sender, command);
        return;
    }
    // A switch flips first, as a click on a checked item does.
    const bool on = !entry.checked;
    const std::function<void(bool)> switched = entry.item.switched;
    SetChecked(id, on);
    if (switched) Dispatch(sender, [&] { switched(on); });
}

}  // namespace tovrin::ui
