/*
 * Keeps a tray icon's menu on two sides: items_ is the program's list and hands out the ids,
 * native_ is what the desktop shows. Setters pass changes down to native_, and clicks come back up
 * through the callbacks given to it in the constructor. The probes at the end read native_, so a
 * test sees what the desktop was given.
 */
#include "ui/TrayIcon.h"

#include <optional>

#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

// What a test says of the desktop's tray, instead of the desktop.
std::optional<bool>& AvailableForTesting() {
    static std::optional<bool> available;
    return available;
}

}  // namespace

// Members are built as declared, items_ before native_, and destroyed in reverse, so the items are
// still there while native_ goes. OnClick and OnMenuOpening are looked at on each event, so they
// may be set later or left empty.
TTrayIcon::TTrayIcon()
    : items_([this](MenuItemId id, bool checked) { native_.SetItemChecked(id, checked); }),
      native_({.chosen = [this](MenuItemId id) { items_.Chosen(this, id); },
               .iconClicked = [this] { if (OnClick) Dispatch(this, OnClick); },
               .menuOpening = [this] { if (OnMenuOpening) Dispatch(this, OnMenuOpening); }}) {}

TTrayIcon::~TTrayIcon() = default;

// value_or evaluates its argument first, so the native tray is asked even when a test has set an
// answer, which then wins.
bool TTrayIcon::Available() { return AvailableForTesting().value_or(NativeTray::Available()); }

MenuItemId TTrayIcon::AddItem(MenuItem item) {
    // This has to come before the move below, which may leave `item` without its contents.
    native_.AddItem(item);
    return items_.Add(std::move(item));
}

void TTrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    native_.SetVisible(visible);
}

void TTrayIcon::SetToolTip(std::string_view text) { native_.SetToolTip(text); }

void TTrayIcon::SetDimmed(bool dimmed) { native_.SetDimmed(dimmed); }

void TTrayIcon::SetItemEnabled(MenuItemId id, bool enabled) {
    items_.SetEnabled(id, enabled);
    native_.SetItemEnabled(id, enabled);
}

void TTrayIcon::SetItemVisible(MenuItemId id, bool visible) { native_.SetItemVisible(items_.Known(id), visible); }

// native_ is not called here: the check mark reaches it through the callback items_ got in the
// constructor.
void TTrayIcon::SetItemChecked(MenuItemId id, bool checked) { items_.SetChecked(id, checked); }

void TTrayIcon::ShowMessage(std::string_view title, std::string_view body) { native_.ShowMessage(title, body); }

void ForTesting::SetTrayAvailable(std::optional<bool> available) noexcept { AvailableForTesting() = available; }

std::string ForTesting::TrayProbe::ToolTip(const TTrayIcon& tray) { return tray.native_.ToolTip(); }
std::string ForTesting::TrayProbe::ItemText(const TTrayIcon& tray, MenuItemId id) {
    return tray.native_.ItemText(tray.items_.Known(id));
}
bool ForTesting::TrayProbe::ItemEnabled(const TTrayIcon& tray, MenuItemId id) {
    return tray.native_.ItemEnabled(tray.items_.Known(id));
}
bool ForTesting::TrayProbe::ItemVisible(const TTrayIcon& tray, MenuItemId id) {
    return tray.native_.ItemVisible(tray.items_.Known(id));
}
bool ForTesting::TrayProbe::ItemChecked(const TTrayIcon& tray, MenuItemId id) {
    return tray.native_.ItemChecked(tray.items_.Known(id));
}
void ForTesting::TrayProbe::Click(TTrayIcon& tray, MenuItemId id) {
    tray.native_.Click(tray.items_.Known(id));
}
void ForTesting::TrayProbe::OpenMenu(TTrayIcon& tray) { tray.native_.OpenMenu(); }
std::vector<std::uint32_t> ForTesting::TrayProbe::IconPixels(const TTrayIcon& tray) {
    return tray.native_.IconPixels();
}

}  // namespace tovrin::ui
