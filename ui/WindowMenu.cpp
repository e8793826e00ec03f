#include "ui/WindowMenu.h"

#include <array>

#include "ui/Dispatch.h"
#include "ui/Form.h"
#include "ui/NativeWindowMenu.h"
#include "ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

constexpr std::array<WindowMenuEntry, kWindowItemCount> kMenu = {{
    {WindowItem::RefreshNow, "Refresh now", false, true, MenuKey::F5},
    {WindowItem::NetworkRefresh, "Refresh on network change", true, false, MenuKey::None},
    {WindowItem::ChangeNotices, "Change notices", true, false, MenuKey::None},
    {WindowItem::ShowIPv6, "IPv6 address", true, false, MenuKey::None},
    {WindowItem::TrayIcon, "Tray icon", true, false, MenuKey::None},
}};

constexpr std::size_t IndexOf(WindowItem item) noexcept { return static_cast<std::size_t>(item); }

static_assert([] {
    for (std::size_t i = 0; i < kMenu.size(); ++i) {
        if (IndexOf(kMenu[i].item) != i) return false;
    }
    return true;
}(), "the menu lists the items in the order of WindowItem");

}  // namespace

TWindowMenu::TWindowMenu(TForm& form, WindowMenuHandlers handlers)
    : handlers_(std::move(handlers)),
      native_(MakeNativeWindowMenu(form.Widget(), kMenu, [this](WindowItem item) { Chosen(item); })) {}

TWindowMenu::~TWindowMenu() = default;

void TWindowMenu::SetItemChecked(WindowItem item, bool checked) {
    if (!kMenu[IndexOf(item)].checkable) return;
    checked_[IndexOf(item)] = checked;
    native_->SetItemChecked(item, checked);
}

void TWindowMenu::Chosen(WindowItem item) {
    switch (item) {
        case WindowItem::RefreshNow: Dispatch(this, handlers_.refreshNow); break;
        case WindowItem::NetworkRefresh:
        case WindowItem::ChangeNotices:
        case WindowItem::TrayIcon:
        case WindowItem::ShowIPv6: {
            // A switch flips first, as a click on a checked item does.
            const bool on = !checked_[IndexOf(item)];
            SetItemChecked(item, on);
            const auto& handler = item == WindowItem::ChangeNotices    ? handlers_.noticesSwitched
                                  : item == WindowItem::TrayIcon       ? handlers_.iconSwitched
                                  : item == WindowItem::ShowIPv6       ? handlers_.ipv6Switched
                                                                       : handlers_.networkRefreshSwitched;
            if (handler) Dispatch(this, [&] { handler(on); });
            break;
        }
    }
}

std::string ForTesting::WindowMenuProbe::ItemText(const TWindowMenu& menu, WindowItem item) {
    return menu.native_->ItemText(item);
}
bool ForTesting::WindowMenuProbe::ItemChecked(const TWindowMenu& menu, WindowItem item) {
    return menu.native_->ItemChecked(item);
}
void ForTesting::WindowMenuProbe::Click(TWindowMenu& menu, WindowItem item) { menu.native_->Click(item); }

}  // namespace tovrin::ui
