/*
 * Builds the tray menu and the window menu from tables that pair an item's enum name with its text
 * and handler. Small helpers make each entry a plain command or a checkable switch, and Fill adds
 * the entries in order, checking that each gets the id its name stands for. Code elsewhere can
 * then address an item by its enum name through Id. The order of a table and that of its enum in
 * the header must therefore change together.
 */
#include "app/Menus.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace tovrin::app {
namespace {

// The texts the two menus share.
constexpr const char* kRefreshNow = "Refresh now";
constexpr const char* kChangeNotices = "Change notices";
constexpr const char* kShowIPv6 = "IPv6 address";
constexpr const char* kTrayIcon = "Tray icon";
constexpr const char* kNetworkRefresh = "Refresh on network change";
constexpr const char* kSystemProxy = "Use the system's proxy";
constexpr const char* kFailuresInTray = "Failures in the tray";
constexpr const char* kSettings = "Settings...";
constexpr const char* kHistory = "History...";

[[nodiscard]] ui::MenuItem Command(const char* text, std::function<void()> run) {
    // The fields not named here keep the defaults of ui::MenuItem.
    return {.text = text, .command = std::move(run)};
}

[[nodiscard]] ui::MenuItem Switch(const char* text, std::function<void(bool on)> switched) {
    return {.text = text, .checkable = true, .switched = std::move(switched)};
}

// Takes the item by value and returns it changed, so it can wrap Command or Switch inside a table.
[[nodiscard]] ui::MenuItem WithSeparatorAfter(ui::MenuItem item) {
    item.separatorAfter = true;
    return item;
}

// Adds `items` in their order; each lands at the place its name says.
template <typename Menu, typename Item>
void Fill(Menu& menu, std::vector<std::pair<Item, ui::MenuItem>> items) {
    // The vector is filled from a braced list, whose elements are copied, so ui::MenuItem has to
    // stay copyable. The loop then moves each item on into the menu.
    for (auto& [name, item] : items) {
        // The id handed back must equal the enum's position: TrayItem::RefreshNow is 2, so it has
        // to be the third item added to an empty menu. A row left out, swapped or added twice
        // throws here instead of leaving later ids pointing at the wrong items.
        if (menu.AddItem(std::move(item)) != Id(name)) throw std::logic_error("a menu item out of its place");
    }
}

}  // namespace

void FillTrayMenu(ui::TTrayIcon& tray, TrayMenuHandlers handlers) {
    // Copied, not moved, because the ShowWindow item below takes the same handler; moving it here
    // could leave that item with nothing to run.
    tray.OnClick = handlers.showWindow;
    tray.OnMenuOpening = std::move(handlers.menuOpening);
    Fill<ui::TTrayIcon, TrayItem>(
        tray, {
                  {TrayItem::CopyAddress, Command("Copy address", std::move(handlers.copyAddress))},
                  {TrayItem::CopyIPv6Address, Command("Copy IPv6 address", std::move(handlers.copyIPv6Address))},
                  {TrayItem::RefreshNow, Command(kRefreshNow, std::move(handlers.refreshNow))},
                  {TrayItem::ShowWindow, Command("Show Tovrin", std::move(handlers.showWindow))},
                  {TrayItem::Settings, Command(kSettings, std::move(handlers.openSettings))},
                  {TrayItem::History, WithSeparatorAfter(Command(kHistory, std::move(handlers.openHistory)))},
                  {TrayItem::ChangeNotices, Switch(kChangeNotices, std::move(handlers.noticesSwitched))},
                  {TrayItem::ShowIPv6, Switch(kShowIPv6, std::move(handlers.ipv6Switched))},
                  {TrayItem::TrayIcon, Switch(kTrayIcon, std::move(handlers.iconSwitched))},
                  {TrayItem::FailuresInTray, Switch(kFailuresInTray, std::move(handlers.failuresInTraySwitched))},
                  {TrayItem::NetworkRefresh, Switch(kNetworkRefresh, std::move(handlers.networkRefreshSwitched))},
                  {TrayItem::SystemProxy, Switch(kSystemProxy, std::move(handlers.systemProxySwitched))},
                  {TrayItem::StartAtLogin,
                   WithSeparatorAfter(Switch("Start at login", std::move(handlers.startAtLoginSwitched)))},
                  {TrayItem::Quit, Command("Quit", std::move(handlers.quit))},
              });
}

void FillWindowMenu(ui::TWindowMenu& menu, WindowMenuHandlers handlers) {
    // Made ahead of the table because its shortcut is set as a separate step, which the helpers
    // have no parameter for.
    ui::MenuItem refreshNow = WithSeparatorAfter(Command(kRefreshNow, std::move(handlers.refreshNow)));
    refreshNow.shortcut = ui::MenuKey::F5;
    Fill<ui::TWindowMenu, WindowItem>(
        menu, {
                  {WindowItem::Settings, Command(kSettings, std::move(handlers.openSettings))},
                  {WindowItem::History, Command(kHistory, std::move(handlers.openHistory))},
                  {WindowItem::RefreshNow, std::move(refreshNow)},
                  {WindowItem::NetworkRefresh, Switch(kNetworkRefresh, std::move(handlers.networkRefreshSwitched))},
                  {WindowItem::SystemProxy, Switch(kSystemProxy, std::move(handlers.systemProxySwitched))},
                  {WindowItem::ChangeNotices, Switch(kChangeNotices, std::move(handlers.noticesSwitched))},
                  {WindowItem::ShowIPv6, Switch(kShowIPv6, std::move(handlers.ipv6Switched))},
                  {WindowItem::TrayIcon, Switch(kTrayIcon, std::move(handlers.iconSwitched))},
                  {WindowItem::FailuresInTray, Switch(kFailuresInTray, std::move(handlers.failuresInTraySwitched))},
              });
}

}  // namespace tovrin::app
