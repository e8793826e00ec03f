#pragma once
// What each port gives the window's menu (WindowMenu.h): the items drawn from
// the menu's table in the window's own menu, and their keys. Which items
// there are, what they say, and what choosing one does are the menu's.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ui/NativeWidget.h"
#include "ui/WindowMenu.h"

namespace tovrin::ui {

// A key that chooses an item while the window is active.
enum class MenuKey { None, F5 };

struct WindowMenuEntry {
    WindowItem item;
    std::string_view text;
    bool checkable;
    bool separatorAfter;
    MenuKey key;
};

class NativeWindowMenu {
public:
    NativeWindowMenu() = default;
    NativeWindowMenu(const NativeWindowMenu&) = delete;
    NativeWindowMenu& operator=(const NativeWindowMenu&) = delete;
    virtual ~NativeWindowMenu() = default;

    virtual void SetItemChecked(WindowItem item, bool checked) = 0;

    // What the window's menu holds, read back from it, and a choice as the
    // menu makes it: for the tests of every port.
    [[nodiscard]] virtual std::string ItemText(WindowItem item) const = 0;
    [[nodiscard]] virtual bool ItemChecked(WindowItem item) const = 0;
    virtual void Click(WindowItem item) = 0;
};

// The items of `menu`, in its order, added to the menu of the window `form`;
// `chosen` hears an item chosen there or by its key.
[[nodiscard]] std::unique_ptr<NativeWindowMenu> MakeNativeWindowMenu(NativeWidget form,
                                                                     std::span<const WindowMenuEntry> menu,
                                                                     std::function<void(WindowItem item)> chosen);

}  // namespace tovrin::ui
