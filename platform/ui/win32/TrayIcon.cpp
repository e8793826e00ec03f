#include "platform/ui/TrayIcon.h"

#include <array>

#include "platform/ui/Dispatch.h"
#include "platform/ui/win32/NotifyIcon.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace tovrin::ui {
namespace {

constexpr std::array<const char*, 5> kItemTexts = {"Copy address", "Show Tovrin", "Change notices", "Tray icon",
                                                    "Quit"};
using win32::kTrayIconId;
constexpr UINT kFirstCommand = win32::kTrayFirstCommand;

constexpr std::size_t IndexOf(TrayItem item) noexcept { return static_cast<std::size_t>(item); }
constexpr UINT CommandOf(TrayItem item) noexcept { return kFirstCommand + static_cast<UINT>(item); }

[[nodiscard]] bool IsSwitch(TrayItem item) noexcept {
    return item == TrayItem::ChangeNotices || item == TrayItem::TrayIcon;
}

}  // namespace

class TTrayIcon::Impl {
public:
    Impl(TTrayIcon& owner, TrayMenuHandlers handlers)
        : owner_(owner),
          handlers_(std::move(handlers)),
          icon_(
              kTrayIconId, win32::kTrayIconWindowName, [this](UINT event) { OnIconEvent(event); },
              [this](UINT command) { OnCommand(command); }) {
        menu_ = CreatePopupMenu();
        for (std::size_t i = 0; i < kItemTexts.size(); ++i) {
            AppendMenuA(menu_, MF_STRING, kFirstCommand + i, kItemTexts[i]);
            if (i == IndexOf(TrayItem::ShowWindow) || i == IndexOf(TrayItem::TrayIcon)) {
                AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
            }
        }
    }
    ~Impl() {
        if (visible_) win32::SetTrayIconShown(false);
        DestroyMenu(menu_);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    [[nodiscard]] UINT State(TrayItem item) const noexcept { return GetMenuState(menu_, CommandOf(item), MF_BYCOMMAND); }

    void Trigger(TrayItem item) {
        if ((State(item) & (MF_GRAYED | MF_DISABLED)) != 0) return;
        switch (item) {
            case TrayItem::CopyAddress: Dispatch(&owner_, handlers_.copyAddress); break;
            case TrayItem::ShowWindow: Dispatch(&owner_, handlers_.showWindow); break;
            case TrayItem::Quit: Dispatch(&owner_, handlers_.quit); break;
            case TrayItem::ChangeNotices:
            case TrayItem::TrayIcon: {
                // A switch flips first, as a click on a checked item does.
                const bool on = (State(item) & MF_CHECKED) == 0;
                CheckMenuItem(menu_, CommandOf(item), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
                const auto& handler =
                    item == TrayItem::ChangeNotices ? handlers_.noticesSwitched : handlers_.iconSwitched;
                Dispatch(&owner_, [&] { handler(on); });
                break;
            }
        }
    }

    void OnIconEvent(UINT event) {
        switch (event) {
            case WM_LBUTTONUP:
                // A click on the icon itself brings the window up, as "Show Tovrin" does.
                Trigger(TrayItem::ShowWindow);
                break;
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU: ShowMenu(); break;
            default: break;
        }
    }

    // The menu at the mouse. Its owner comes to the foreground first, or the
    // menu would not close when the user clicks elsewhere; the chosen item
    // comes back to the icon's window as WM_COMMAND.
    void ShowMenu() {
        POINT at{};
        GetCursorPos(&at);
        const HWND window = icon_.Window();
        SetForegroundWindow(window);
        TrackPopupMenu(menu_, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
        PostMessageA(window, WM_NULL, 0, 0);
    }

    void OnCommand(UINT command) {
        if (command < kFirstCommand || command >= kFirstCommand + kItemTexts.size()) return;
        Trigger(static_cast<TrayItem>(command - kFirstCommand));
    }

    TTrayIcon& owner_;
    TrayMenuHandlers handlers_;
    HMENU menu_ = nullptr;
    win32::NotifyIcon icon_;
    // Shown as far as the program is concerned, whether or not the shell took the icon.
    bool visible_ = false;
};

TTrayIcon::TTrayIcon(TrayMenuHandlers handlers) : impl_(std::make_unique<Impl>(*this, std::move(handlers))) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Available() { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }

void TTrayIcon::SetVisible(bool visible) {
    impl_->visible_ = visible;
    if (visible) {
        impl_->icon_.Add();
    } else {
        impl_->icon_.Remove();
    }
    win32::SetTrayIconShown(impl_->icon_.Added());
}
bool TTrayIcon::Visible() const { return impl_->visible_; }

// The notification area keeps 127 characters of a tooltip; the tooltip's
// text is made to fit before it comes here, and what is longer is cut.
void TTrayIcon::SetToolTip(std::string_view text) { impl_->icon_.SetTip(text); }
std::string TTrayIcon::ToolTip() const { return impl_->icon_.Tip(); }

void TTrayIcon::SetItemEnabled(TrayItem item, bool enabled) {
    EnableMenuItem(impl_->menu_, CommandOf(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}
bool TTrayIcon::ItemEnabled(TrayItem item) const { return (impl_->State(item) & (MF_GRAYED | MF_DISABLED)) == 0; }

void TTrayIcon::SetItemChecked(TrayItem item, bool checked) {
    // Only a click runs the handler; this does not.
    if (!IsSwitch(item)) return;
    CheckMenuItem(impl_->menu_, CommandOf(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}
bool TTrayIcon::ItemChecked(TrayItem item) const { return (impl_->State(item) & MF_CHECKED) != 0; }

std::string TTrayIcon::ItemText(TrayItem item) const {
    std::array<char, 64> text{};
    const int length =
        GetMenuStringA(impl_->menu_, CommandOf(item), text.data(), static_cast<int>(text.size()), MF_BYCOMMAND);
    return std::string(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

void TTrayIcon::Trigger(TrayItem item) { impl_->Trigger(item); }

void TTrayIcon::ShowMessage(std::string_view title, std::string_view body) { impl_->icon_.ShowBalloon(title, body); }

}  // namespace tovrin::ui
