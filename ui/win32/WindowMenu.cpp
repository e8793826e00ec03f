// The window's menu on Windows: its items at the end of the window's system
// menu, which a right click on the window itself (its labels let the click
// through) also opens. The items' keys are taken from the program's message
// loop before the focused control sees them.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/NativeWindowMenu.h"
#include "ui/WindowMenu.h"
#include "ui/win32/ShownMenuItems.h"
#include "ui/win32/SubclassFunctions.h"
#include "ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

constexpr UINT kFirstCommand = win32::kWindowMenuFirstCommand;
constexpr UINT kCommandStep = win32::kWindowMenuCommandStep;
constexpr UINT kSystemCommandBits = 0xFFF0;
constexpr UINT_PTR kSubclassId = 1;
// The window property that leads the message loop from a window to its menu.
constexpr const char* kMenuProperty = "TovrinWindowMenu";
// A key message's bit 30: the key was down already, so this is a repeat.
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;

constexpr UINT CommandOf(MenuItemId id) noexcept {
    return kFirstCommand + kCommandStep * static_cast<UINT>(id);
}

[[nodiscard]] WPARAM VirtualKeyOf(MenuKey key) noexcept {
    switch (key) {
        case MenuKey::F5: return VK_F5;
        case MenuKey::None: break;
    }
    return 0;
}

[[nodiscard]] const char* KeyNameOf(MenuKey key) noexcept {
    switch (key) {
        case MenuKey::F5: return "F5";
        case MenuKey::None: break;
    }
    return "";
}

// An item as the menu is to show it, its text with its key's name,
// right-aligned as menus show keys.
struct Item : win32::ShownMenuItem {
    WPARAM virtualKey = 0;
};

// What the message loop finds from a window: the items' keys.
struct ItemKeys {
    HWND form;
    const std::vector<Item>& items;

    // A key pressed in the window; true when it is an item's. The item is
    // chosen as from the menu.
    bool KeyPressed(WPARAM virtualKey, LPARAM flags) const {
        for (std::size_t place = 0; place < items.size(); ++place) {
            if (items[place].virtualKey == 0 || items[place].virtualKey != virtualKey) continue;
            // Held down, the key would ask again at every repeat.
            if ((flags & kKeyWasDown) == 0) SendMessageA(form, WM_SYSCOMMAND, CommandOf(MenuItemId{place}), 0);
            return true;
        }
        return false;
    }
};

}  // namespace

struct NativeWindowMenu::Port {
    Port(HWND window, std::function<void(MenuItemId)> onChosen)
        : form(window),
          chosen(std::move(onChosen)),
          menu(GetSystemMenu(window, FALSE)),
          systemItems(menu != nullptr ? GetMenuItemCount(menu) : 0) {}

    // The items that are not hidden, after the system's own and a separator.
    // The system menu stays the same menu, which its users may hold.
    void RefillMenu() {
        if (menu == nullptr) return;
        while (GetMenuItemCount(menu) > systemItems) DeleteMenu(menu, static_cast<UINT>(systemItems), MF_BYPOSITION);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        win32::AppendShownItems(menu, items, CommandOf);
    }

    [[nodiscard]] UINT State(MenuItemId id) const noexcept { return GetMenuState(menu, CommandOf(id), MF_BYCOMMAND); }
    [[nodiscard]] Item& ItemOf(MenuItemId id) { return items.at(static_cast<std::size_t>(id)); }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                      DWORD_PTR data) noexcept {
        auto* port = reinterpret_cast<Port*>(data);
        switch (message) {
            case WM_SYSCOMMAND: {
                const UINT command = static_cast<UINT>(wParam) & kSystemCommandBits;
                if (command >= kFirstCommand && command < kFirstCommand + kCommandStep * port->items.size()) {
                    port->chosen(MenuItemId{(command - kFirstCommand) / kCommandStep});
                    return 0;
                }
                break;
            }
            case WM_CONTEXTMENU:
                // On the caption the system opens the system menu itself.
                if (reinterpret_cast<HWND>(wParam) == hwnd && (lParam == -1 || OnClientArea(hwnd, lParam))) {
                    port->ShowAt(lParam);
                    return 0;
                }
                break;
            default: break;
        }
        return win32::CallNextSubclass(hwnd, message, wParam, lParam);
    }

    [[nodiscard]] static bool OnClientArea(HWND hwnd, LPARAM screenPoint) noexcept {
        return SendMessageA(hwnd, WM_NCHITTEST, 0, screenPoint) == HTCLIENT;
    }

    // The system menu at the mouse, or at the window's corner when the
    // keyboard asked for it; what is chosen there goes to the window as it
    // goes from the system menu.
    void ShowAt(LPARAM screenPoint) {
        POINT at{static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
        if (screenPoint == -1) {
            at = {0, 0};
            ClientToScreen(form, &at);
        }
        const auto command = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, form, nullptr));
        if (command != 0) SendMessageA(form, WM_SYSCOMMAND, command, 0);
    }

    HWND form;
    std::function<void(MenuItemId)> chosen;
    HMENU menu;
    int systemItems;  // the system's own items, which come first
    // Each item as set, whether it is in the menu now or not.
    std::vector<Item> items;
    ItemKeys keys{form, items};
};

NativeWindowMenu::NativeWindowMenu(NativeWidget form, std::function<void(MenuItemId)> chosen)
    : port_(std::make_unique<Port>(form, std::move(chosen))) {
    win32::AddSubclass(form, Port::Procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(port_.get()));
    SetPropA(form, kMenuProperty, &port_->keys);
}

NativeWindowMenu::~NativeWindowMenu() {
    if (IsWindow(port_->form) == FALSE) return;
    RemovePropA(port_->form, kMenuProperty);
    win32::RemoveSubclass(port_->form, Port::Procedure, kSubclassId);
    GetSystemMenu(port_->form, TRUE);  // the system's own menu again
}

void NativeWindowMenu::AddItem(const MenuItem& item) {
    // The system's own commands start at SC_SIZE.
    if (CommandOf(MenuItemId{port_->items.size()}) >= SC_SIZE) {
        throw std::length_error("too many items in the window's menu");
    }
    std::string text = item.text;
    if (item.shortcut != MenuKey::None) text += std::string("\t") + KeyNameOf(item.shortcut);
    Item shown;
    shown.text = std::move(text);
    shown.separatorAfter = item.separatorAfter;
    shown.virtualKey = VirtualKeyOf(item.shortcut);
    port_->items.push_back(std::move(shown));
    port_->RefillMenu();
}

void NativeWindowMenu::SetItemEnabled(MenuItemId id, bool enabled) {
    win32::ShowItemEnabled(port_->menu, port_->ItemOf(id), CommandOf(id), enabled);
}
void NativeWindowMenu::SetItemChecked(MenuItemId id, bool checked) {
    win32::ShowItemChecked(port_->menu, port_->ItemOf(id), CommandOf(id), checked);
}
// The system menu stays the same menu: only the program's items are made anew.
void NativeWindowMenu::SetItemVisible(MenuItemId id, bool visible) {
    if (win32::MarkItemVisible(port_->ItemOf(id), visible)) port_->RefillMenu();
}

std::string NativeWindowMenu::ItemText(MenuItemId id) const {
    std::array<char, 64> text{};
    const int length =
        GetMenuStringA(port_->menu, CommandOf(id), text.data(), static_cast<int>(text.size()), MF_BYCOMMAND);
    const std::string whole(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    return whole.substr(0, whole.find('\t'));
}
bool NativeWindowMenu::ItemEnabled(MenuItemId id) const {
    return (port_->State(id) & (MF_GRAYED | MF_DISABLED)) == 0;
}
bool NativeWindowMenu::ItemChecked(MenuItemId id) const { return (port_->State(id) & MF_CHECKED) != 0; }
bool NativeWindowMenu::ItemVisible(MenuItemId id) const { return port_->State(id) != static_cast<UINT>(-1); }
// The chosen item comes to the window as WM_SYSCOMMAND, as from the menu.
void NativeWindowMenu::Click(MenuItemId id) { SendMessageA(port_->form, WM_SYSCOMMAND, CommandOf(id), 0); }

namespace win32 {

bool TranslateWindowMenuKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    const auto* keys = root != nullptr ? static_cast<const ItemKeys*>(GetPropA(root, kMenuProperty)) : nullptr;
    return keys != nullptr && keys->KeyPressed(message.wParam, message.lParam);
}

}  // namespace win32

}  // namespace tovrin::ui
