// The window's menu on Windows: its items at the end of the window's system
// menu, which a right click on the window itself (its labels let the click
// through) also opens. The items' keys are taken from the program's message
// loop before the focused control sees them.
#include <array>
#include <string>
#include <vector>

#include "ui/NativeWindowMenu.h"
#include "ui/win32/Win32Window.h"
#include "ui/win32/SubclassFunctions.h"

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

constexpr UINT CommandOf(WindowItem item) noexcept {
    return kFirstCommand + kCommandStep * static_cast<UINT>(item);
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

class Win32WindowMenu final : public NativeWindowMenu {
public:
    Win32WindowMenu(HWND form, std::span<const WindowMenuEntry> menu, std::function<void(WindowItem)> chosen)
        : form_(form), chosen_(std::move(chosen)), menu_(GetSystemMenu(form, FALSE)) {
        if (menu_ != nullptr) {
            AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
            for (const WindowMenuEntry& entry : menu) {
                std::string text(entry.text);
                // The key shows right-aligned beside the item, as menus show keys.
                if (entry.key != MenuKey::None) text += std::string("\t") + KeyNameOf(entry.key);
                AppendMenuA(menu_, MF_STRING, CommandOf(entry.item), text.c_str());
                if (entry.separatorAfter) AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
                if (entry.key != MenuKey::None) keys_.push_back({VirtualKeyOf(entry.key), entry.item});
            }
        }
        win32::AddSubclass(form_, Procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
        SetPropA(form_, kMenuProperty, this);
    }
    ~Win32WindowMenu() override {
        if (IsWindow(form_) == FALSE) return;
        RemovePropA(form_, kMenuProperty);
        win32::RemoveSubclass(form_, Procedure, kSubclassId);
        GetSystemMenu(form_, TRUE);  // the system's own menu again
    }
    Win32WindowMenu(const Win32WindowMenu&) = delete;
    Win32WindowMenu& operator=(const Win32WindowMenu&) = delete;

    void SetItemChecked(WindowItem item, bool checked) override {
        CheckMenuItem(menu_, CommandOf(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }

    std::string ItemText(WindowItem item) const override {
        std::array<char, 64> text{};
        const int length =
            GetMenuStringA(menu_, CommandOf(item), text.data(), static_cast<int>(text.size()), MF_BYCOMMAND);
        const std::string whole(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
        return whole.substr(0, whole.find('\t'));
    }
    bool ItemChecked(WindowItem item) const override {
        return (GetMenuState(menu_, CommandOf(item), MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    // The chosen item comes to the window as WM_SYSCOMMAND, as from the menu.
    void Click(WindowItem item) override { SendMessageA(form_, WM_SYSCOMMAND, CommandOf(item), 0); }

    // A key pressed in the window; true when it is an item's.
    bool KeyPressed(WPARAM virtualKey, LPARAM flags) {
        for (const auto& [key, item] : keys_) {
            if (key != virtualKey) continue;
            // Held down, the key would ask again at every repeat.
            if ((flags & kKeyWasDown) == 0) Click(item);
            return true;
        }
        return false;
    }

private:
    struct ItemKey {
        WPARAM virtualKey;
        WindowItem item;
    };

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                      DWORD_PTR data) noexcept {
        auto* menu = reinterpret_cast<Win32WindowMenu*>(data);
        switch (message) {
            case WM_SYSCOMMAND: {
                const UINT command = static_cast<UINT>(wParam) & kSystemCommandBits;
                if (command >= kFirstCommand && command < kFirstCommand + kCommandStep * kWindowItemCount) {
                    menu->chosen_(static_cast<WindowItem>((command - kFirstCommand) / kCommandStep));
                    return 0;
                }
                break;
            }
            case WM_CONTEXTMENU:
                // On the caption the system opens the system menu itself.
                if (reinterpret_cast<HWND>(wParam) == hwnd && (lParam == -1 || OnClientArea(hwnd, lParam))) {
                    menu->ShowAt(lParam);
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
            ClientToScreen(form_, &at);
        }
        const auto command = static_cast<UINT>(
            TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, form_, nullptr));
        if (command != 0) SendMessageA(form_, WM_SYSCOMMAND, command, 0);
    }

    HWND form_;
    std::function<void(WindowItem)> chosen_;
    HMENU menu_;
    std::vector<ItemKey> keys_;
};

}  // namespace

std::unique_ptr<NativeWindowMenu> MakeNativeWindowMenu(NativeWidget form, std::span<const WindowMenuEntry> menu,
                                                       std::function<void(WindowItem)> chosen) {
    return std::make_unique<Win32WindowMenu>(form, menu, std::move(chosen));
}

namespace win32 {

bool TranslateWindowMenuKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    auto* menu = root != nullptr ? static_cast<Win32WindowMenu*>(GetPropA(root, kMenuProperty)) : nullptr;
    return menu != nullptr && menu->KeyPressed(message.wParam, message.lParam);
}

}  // namespace win32

}  // namespace tovrin::ui
