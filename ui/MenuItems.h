#pragma once
// What a menu of the window layer keeps of its items beside the native menu:
// what each does, and whether it is enabled and checked. Not for the
// program's code.
#include <cstddef>
#include <functional>
#include <vector>

#include "ui/MenuItem.h"

namespace tovrin::ui {

class MenuItems {
public:
    // `showChecked` puts a switch's check mark in the native menu.
    explicit MenuItems(std::function<void(MenuItemId id, bool checked)> showChecked)
        : showChecked_(std::move(showChecked)) {}

    [[nodiscard]] MenuItemId Add(MenuItem item);
    // `id` itself, when the menu gave it; any other is refused (std::out_of_range).
    [[nodiscard]] MenuItemId Known(MenuItemId id) const;

    void SetEnabled(MenuItemId id, bool enabled);
    // Only a switch takes a check mark: false for any other item.
    bool SetChecked(MenuItemId id, bool checked);

    // The item chosen in the menu or by its key: a disabled one does nothing,
    // a switch flips first, then what it does runs at the boundary of an
    // event (Dispatch.h), `sender` telling whose.
    void Chosen(const void* sender, MenuItemId id);

private:
    struct Entry {
        MenuItem item;
        bool enabled = true;
        bool checked = false;
    };
    [[nodiscard]] Entry& EntryOf(MenuItemId id);

    std::function<void(MenuItemId, bool)> showChecked_;
    std::vector<Entry> entries_;
};

}  // namespace tovrin::ui
