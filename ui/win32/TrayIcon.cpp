// The tray icon on Windows: an icon in the notification area (NotifyIcon)
// with a popup menu that its window owns.
#include <array>
#include <string>

#include "ui/NativeTray.h"
#include "ui/win32/IconImage.h"
#include "ui/win32/NotifyIcon.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace tovrin::ui {
namespace {

using win32::kTrayIconId;
constexpr UINT kFirstCommand = win32::kTrayFirstCommand;

constexpr UINT CommandOf(TrayItem item) noexcept { return kFirstCommand + static_cast<UINT>(item); }

class Win32Tray final : public NativeTray {
public:
    Win32Tray(std::span<const TrayMenuEntry> menu, Events events)
        : events_(std::move(events)),
          icon_(
              kTrayIconId, win32::kTrayIconWindowName, [this](UINT event) { OnIconEvent(event); },
              [this](UINT command) { OnCommand(command); }),
          entries_(menu.begin(), menu.end()),
          menu_(CreatePopupMenu()) {
        FillMenu();
    }
    ~Win32Tray() override {
        if (visible_) win32::SetTrayIconShown(false);
        DestroyMenu(menu_);
    }
    Win32Tray(const Win32Tray&) = delete;
    Win32Tray& operator=(const Win32Tray&) = delete;

    void SetVisible(bool visible) override {
        visible_ = visible;
        if (visible) {
            icon_.Add();
        } else {
            icon_.Remove();
        }
        win32::SetTrayIconShown(icon_.Added());
    }

    // The notification area keeps 127 characters of a tooltip; the tooltip's
    // text is made to fit before it comes here, and what is longer is cut.
    void SetToolTip(std::string_view text) override { icon_.SetTip(text); }
    void SetDimmed(bool dimmed) override { icon_.SetDimmed(dimmed); }

    void SetItemEnabled(TrayItem item, bool enabled) override {
        disabled_[static_cast<std::size_t>(item)] = !enabled;
        EnableMenuItem(menu_, CommandOf(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    void SetItemChecked(TrayItem item, bool checked) override {
        checked_[static_cast<std::size_t>(item)] = checked;
        CheckMenuItem(menu_, CommandOf(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
    // A Windows menu cannot hide an item: the menu is filled anew without
    // it. Each item keeps its check mark and whether it is enabled, also
    // those set while it was hidden.
    void SetItemVisible(TrayItem item, bool visible) override {
        bool& hidden = hidden_[static_cast<std::size_t>(item)];
        if (hidden == !visible) return;
        hidden = !visible;
        while (GetMenuItemCount(menu_) > 0) DeleteMenu(menu_, 0, MF_BYPOSITION);
        FillMenu();
    }
    void ShowMessage(std::string_view title, std::string_view body) override { icon_.ShowBalloon(title, body); }

    std::string ToolTip() const override { return icon_.Tip(); }
    std::string ItemText(TrayItem item) const override {
        std::array<char, 64> text{};
        const int length =
            GetMenuStringA(menu_, CommandOf(item), text.data(), static_cast<int>(text.size()), MF_BYCOMMAND);
        return std::string(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    bool ItemEnabled(TrayItem item) const override { return (State(item) & (MF_GRAYED | MF_DISABLED)) == 0; }
    bool ItemChecked(TrayItem item) const override { return (State(item) & MF_CHECKED) != 0; }
    bool ItemVisible(TrayItem item) const override { return State(item) != static_cast<UINT>(-1); }
    // The chosen item comes to the icon's window as WM_COMMAND, as from the menu.
    void Click(TrayItem item) override { SendMessageA(icon_.Window(), WM_COMMAND, CommandOf(item), 0); }
    // A right click on the icon, as the shell reports it; the menu's own loop
    // closes the menu again at its first timer tick.
    void OpenMenu() override {
        const UINT_PTR timer = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
        SendMessageA(icon_.Window(), win32::kNotifyIconMessage, kTrayIconId, WM_RBUTTONUP);
        KillTimer(nullptr, timer);
    }
    std::vector<std::uint32_t> IconPixels() const override { return win32::ImageOfIcon(icon_.CurrentIcon()).pixels; }

private:
    // The items of the table that are not hidden, in its order.
    void FillMenu() {
        for (const TrayMenuEntry& entry : entries_) {
            if (hidden_[static_cast<std::size_t>(entry.item)]) continue;
            const std::size_t index = static_cast<std::size_t>(entry.item);
            const UINT flags = MF_STRING | (disabled_[index] ? MF_GRAYED : 0U) | (checked_[index] ? MF_CHECKED : 0U);
            AppendMenuA(menu_, flags, CommandOf(entry.item), std::string(entry.text).c_str());
            if (entry.separatorAfter) AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
        }
    }

    [[nodiscard]] UINT State(TrayItem item) const noexcept { return GetMenuState(menu_, CommandOf(item), MF_BYCOMMAND); }

    void OnIconEvent(UINT event) {
        switch (event) {
            case WM_LBUTTONUP: events_.iconClicked(); break;
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU: ShowMenu(); break;
            default: break;
        }
    }

    // The menu at the mouse. Its owner comes to the foreground first, or the
    // menu would not close when the user clicks elsewhere; the chosen item
    // comes back to the icon's window as WM_COMMAND.
    void ShowMenu() {
        events_.menuOpening();
        POINT at{};
        GetCursorPos(&at);
        const HWND window = icon_.Window();
        SetForegroundWindow(window);
        TrackPopupMenu(menu_, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
        PostMessageA(window, WM_NULL, 0, 0);
    }

    void OnCommand(UINT command) {
        if (command < kFirstCommand || command >= kFirstCommand + kTrayItemCount) return;
        events_.chosen(static_cast<TrayItem>(command - kFirstCommand));
    }

    Events events_;
    win32::NotifyIcon icon_;
    std::vector<TrayMenuEntry> entries_;
    // As set, whether the item is in the menu now or not.
    bool hidden_[kTrayItemCount] = {};
    bool disabled_[kTrayItemCount] = {};
    bool checked_[kTrayItemCount] = {};
    HMENU menu_ = nullptr;
    // Shown as far as the program is concerned, whether or not the shell took the icon.
    bool visible_ = false;
};

}  // namespace

bool TTrayIcon::Available() { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }

std::unique_ptr<NativeTray> MakeNativeTray(std::span<const TrayMenuEntry> menu, NativeTray::Events events) {
    return std::make_unique<Win32Tray>(menu, std::move(events));
}

}  // namespace tovrin::ui
