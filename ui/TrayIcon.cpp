#include "ui/TrayIcon.h"

#include <array>

#include "ui/Dispatch.h"
#include "ui/NativeTray.h"
#include "ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

constexpr std::array<TrayMenuEntry, kTrayItemCount> kMenu = {{
    {TrayItem::CopyAddress, "Copy address", false, false},
    {TrayItem::CopyIPv6Address, "Copy IPv6 address", false, false},
    {TrayItem::RefreshNow, "Refresh now", false, false},
    {TrayItem::ShowWindow, "Show Tovrin", false, true},
    {TrayItem::ChangeNotices, "Change notices", true, false},
    {TrayItem::ShowIPv6, "IPv6 address", true, false},
    {TrayItem::TrayIcon, "Tray icon", true, false},
    {TrayItem::NetworkRefresh, "Refresh on network change", true, false},
    {TrayItem::StartAtLogin, "Start at login", true, true},
    {TrayItem::Quit, "Quit", false, false},
}};

constexpr std::size_t IndexOf(TrayItem item) noexcept { return static_cast<std::size_t>(item); }

static_assert([] {
    for (std::size_t i = 0; i < kMenu.size(); ++i) {
        if (IndexOf(kMenu[i].item) != i) return false;
    }
    return true;
}(), "the menu lists the items in the order of TrayItem");

}  // namespace

TTrayIcon::TTrayIcon(TrayMenuHandlers handlers)
    : handlers_(std::move(handlers)),
      native_(MakeNativeTray(kMenu, {.chosen = [this](TrayItem item) { Chosen(item); },
                                     // A click on the icon itself brings the window up, as "Show Tovrin" does.
                                     .iconClicked = [this] { Chosen(TrayItem::ShowWindow); },
                                     .menuOpening = [this] { MenuOpening(); }})) {}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    native_->SetVisible(visible);
}

void TTrayIcon::SetToolTip(std::string_view text) { native_->SetToolTip(text); }

void TTrayIcon::SetDimmed(bool dimmed) { native_->SetDimmed(dimmed); }

void TTrayIcon::SetItemEnabled(TrayItem item, bool enabled) {
    disabled_[IndexOf(item)] = !enabled;
    native_->SetItemEnabled(item, enabled);
}

void TTrayIcon::SetItemVisible(TrayItem item, bool visible) { native_->SetItemVisible(item, visible); }

void TTrayIcon::SetItemChecked(TrayItem item, bool checked) {
    if (!kMenu[IndexOf(item)].checkable) return;
    checked_[IndexOf(item)] = checked;
    native_->SetItemChecked(item, checked);
}

void TTrayIcon::ShowMessage(std::string_view title, std::string_view body) { native_->ShowMessage(title, body); }

void TTrayIcon::Chosen(TrayItem item) {
    if (disabled_[IndexOf(item)]) return;
    switch (item) {
        case TrayItem::CopyAddress: Dispatch(this, handlers_.copyAddress); break;
        case TrayItem::CopyIPv6Address: Dispatch(this, handlers_.copyIPv6Address); break;
        case TrayItem::RefreshNow: Dispatch(this, handlers_.refreshNow); break;
        case TrayItem::ShowWindow: Dispatch(this, handlers_.showWindow); break;
        case TrayItem::Quit: Dispatch(this, handlers_.quit); break;
        case TrayItem::ChangeNotices:
        case TrayItem::TrayIcon:
        case TrayItem::NetworkRefresh:
        case TrayItem::ShowIPv6:
        case TrayItem::StartAtLogin: {
            // A switch flips first, as a click on a checked item does.
            const bool on = !checked_[IndexOf(item)];
            SetItemChecked(item, on);
            const auto& handler = item == TrayItem::ChangeNotices  ? handlers_.noticesSwitched
                                  : item == TrayItem::TrayIcon       ? handlers_.iconSwitched
                                  : item == TrayItem::NetworkRefresh ? handlers_.networkRefreshSwitched
                                  : item == TrayItem::ShowIPv6       ? handlers_.ipv6Switched
                                                                     : handlers_.startAtLoginSwitched;
            if (handler) Dispatch(this, [&] { handler(on); });
            break;
        }
    }
}

void TTrayIcon::MenuOpening() {
    if (handlers_.menuOpening) Dispatch(this, handlers_.menuOpening);
}

std::string ForTesting::TrayProbe::ToolTip(const TTrayIcon& tray) { return tray.native_->ToolTip(); }
std::string ForTesting::TrayProbe::ItemText(const TTrayIcon& tray, TrayItem item) {
    return tray.native_->ItemText(item);
}
bool ForTesting::TrayProbe::ItemEnabled(const TTrayIcon& tray, TrayItem item) {
    return tray.native_->ItemEnabled(item);
}
bool ForTesting::TrayProbe::ItemVisible(const TTrayIcon& tray, TrayItem item) {
    return tray.native_->ItemVisible(item);
}
bool ForTesting::TrayProbe::ItemChecked(const TTrayIcon& tray, TrayItem item) {
    return tray.native_->ItemChecked(item);
}
void ForTesting::TrayProbe::Click(TTrayIcon& tray, TrayItem item) { tray.native_->Click(item); }
void ForTesting::TrayProbe::OpenMenu(TTrayIcon& tray) { tray.native_->OpenMenu(); }
std::vector<std::uint32_t> ForTesting::TrayProbe::IconPixels(const TTrayIcon& tray) {
    return tray.native_->IconPixels();
}

}  // namespace tovrin::ui
