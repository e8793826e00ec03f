// The tray icon on Windows: an icon in the notification area (NotifyIcon)
// with a popup menu that its window owns.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/NativeTray.h"
#include "ui/TrayIcon.h"
#include "ui/win32/IconImage.h"
#include "ui/win32/NotifyIcon.h"
#include "ui/win32/ShownMenuItems.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace tovrin::ui {
namespace {

using win32::kTrayIconId;
constexpr UINT kFirstCommand = win32::kTrayFirstCommand;

constexpr UINT CommandOf(MenuItemId id) noexcept { return kFirstCommand + static_cast<UINT>(id); }

}  // namespace

struct NativeTray::Port {
    explicit Port(Events heard)
        : events(std::move(heard)),
          icon(
              kTrayIconId, win32::kTrayIconWindowName, [this](UINT event) { OnIconEvent(event); },
              [this](UINT command) { OnCommand(command); }),
          menu(CreatePopupMenu()) {}
    ~Port() {
        if (visible) win32::SetTrayIconShown(false);
        DestroyMenu(menu);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // The items that are not hidden, in their order.
    void FillMenu() { win32::AppendShownItems(menu, items, CommandOf); }
    void RefillMenu() {
        while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
        FillMenu();
    }

    [[nodiscard]] UINT State(MenuItemId id) const noexcept { return GetMenuState(menu, CommandOf(id), MF_BYCOMMAND); }
    [[nodiscard]] win32::ShownMenuItem& ItemOf(MenuItemId id) { return items.at(static_cast<std::size_t>(id)); }

    void OnIconEvent(UINT event) {
        switch (event) {
            case WM_LBUTTONUP: events.iconClicked(); break;
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU: ShowMenu(); break;
            default: break;
        }
    }

    // The menu at the mouse. Its owner comes to the foreground first, or the
    // menu would not close when the user clicks elsewhere; the chosen item
    // comes back to the icon's window as WM_COMMAND.
    void ShowMenu() {
        events.menuOpening();
        POINT at{};
        GetCursorPos(&at);
        const HWND window = icon.Window();
        SetForegroundWindow(window);
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
        PostMessageA(window, WM_NULL, 0, 0);
    }

    void OnCommand(UINT command) {
        if (command < kFirstCommand || command >= kFirstCommand + items.size()) return;
        events.chosen(MenuItemId{command - kFirstCommand});
    }

    Events events;
    win32::NotifyIcon icon;
    // Each item as set, whether it is in the menu now or not.
    std::vector<win32::ShownMenuItem> items;
    HMENU menu = nullptr;
    // Shown as far as the program is concerned, whether or not the shell took the icon.
    bool visible = false;
};

NativeTray::NativeTray(Events events) : port_(std::make_unique<Port>(std::move(events))) {}

NativeTray::~NativeTray() = default;

void NativeTray::AddItem(const MenuItem& item) {
    // A menu's command is a 16-bit number.
    if (CommandOf(MenuItemId{port_->items.size()}) > 0xFFFF) throw std::length_error("too many items in the tray menu");
    port_->items.push_back({.text = item.text, .separatorAfter = item.separatorAfter});
    port_->RefillMenu();
}

void NativeTray::SetVisible(bool visible) {
    port_->visible = visible;
    if (visible) {
        port_->icon.Add();
    } else {
        port_->icon.Remove();
    }
    win32::SetTrayIconShown(port_->icon.Added());
}

// The notification area keeps 127 characters of a tooltip; the tooltip's
// text is made to fit before it comes here, and what is longer is cut.
void NativeTray::SetToolTip(std::string_view text) { port_->icon.SetTip(text); }
void NativeTray::SetDimmed(bool dimmed) { port_->icon.SetDimmed(dimmed); }

void NativeTray::SetItemEnabled(MenuItemId id, bool enabled) {
    win32::ShowItemEnabled(port_->menu, port_->ItemOf(id), CommandOf(id), enabled);
}
void NativeTray::SetItemChecked(MenuItemId id, bool checked) {
    win32::ShowItemChecked(port_->menu, port_->ItemOf(id), CommandOf(id), checked);
}
void NativeTray::SetItemVisible(MenuItemId id, bool visible) {
    if (win32::MarkItemVisible(port_->ItemOf(id), visible)) port_->RefillMenu();
}
void NativeTray::ShowMessage(std::string_view title, std::string_view body) { port_->icon.ShowBalloon(title, body); }

std::string NativeTray::ToolTip() const { return port_->icon.Tip(); }
std::string NativeTray::ItemText(MenuItemId id) const {
    std::array<char, 64> text{};
    const int length =
        GetMenuStringA(port_->menu, CommandOf(id), text.data(), static_cast<int>(text.size()), MF_BYCOMMAND);
    return std::string(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}
bool NativeTray::ItemEnabled(MenuItemId id) const { return (port_->State(id) & (MF_GRAYED | MF_DISABLED)) == 0; }
bool NativeTray::ItemChecked(MenuItemId id) const { return (port_->State(id) & MF_CHECKED) != 0; }
bool NativeTray::ItemVisible(MenuItemId id) const { return port_->State(id) != static_cast<UINT>(-1); }
// The chosen item comes to the icon's window as WM_COMMAND, as from the menu.
void NativeTray::Click(MenuItemId id) { SendMessageA(port_->icon.Window(), WM_COMMAND, CommandOf(id), 0); }
// A right click on the icon, as the shell reports it; the menu's own loop
// closes the menu again at its first timer tick.
void NativeTray::OpenMenu() {
    const UINT_PTR timer = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    SendMessageA(port_->icon.Window(), win32::kNotifyIconMessage, kTrayIconId, WM_RBUTTONUP);
    KillTimer(nullptr, timer);
}
std::vector<std::uint32_t> NativeTray::IconPixels() const {
    return win32::ImageOfIcon(port_->icon.CurrentIcon()).pixels;
}

bool NativeTray::Available() { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }

}  // namespace tovrin::ui
