#include "app/WindowCommands.h"

namespace tovrin::app {

WindowCommands::WindowCommands(TForm1& form, std::optional<SettingsLocation> settings, NoticeSink sink,
                               ServiceHostSource serviceHost6, ui::NetworkChangeSourceMaker makeNetworkSource)
    : form_(form),
      settings_(std::move(settings)),
      sink_(std::move(sink)),
      serviceHost6_(std::move(serviceHost6)),
      makeNetworkSource_(std::move(makeNetworkSource)),
      changeCommand_(ReadChangeCommand(settings_)),
      menu_(form) {
    FillWindowMenu(menu_, WindowMenuHandlers{
        .refreshNow = [this] { form_.RefreshNow(); },
        .noticesSwitched = [this](bool on) { Switch(kNotifyOnChangeValue, on); },
        .iconSwitched = [this](bool on) { Switch(kTrayIconValue, on); },
        .networkRefreshSwitched = [this](bool on) { Switch(kRefreshOnNetworkChangeValue, on); },
        .ipv6Switched = [this](bool on) { Switch(kShowIPv6Value, on); },
    });
    const OptIns switches = ReadOptIns(settings_);
    if (AnyOn(switches) || changeCommand_) StartExtras(switches);
    ShowSwitches();
}

WindowCommands::~WindowCommands() {
    if (extras_) extras_->OnSwitched = nullptr;
}

// Should writing the switch back fail, the switch and its check marks stay
// as they were, and the failure is shown.
void WindowCommands::Switch(std::string_view name, bool on) {
    ShowSwitches();
    if (extras_) {
        if (name == kNotifyOnChangeValue) {
            extras_->SwitchNotices(on);
        } else if (name == kShowIPv6Value) {
            extras_->SwitchIPv6(on);
        } else if (name == kTrayIconValue) {
            extras_->SwitchIcon(on);
        } else {
            extras_->SwitchNetworkRefresh(on);
        }
    } else {
        if (settings_) WriteOptIn(*settings_, name, on);
        if (on) {
            StartExtras(OptIns{.notifyOnChange = name == kNotifyOnChangeValue,
                               .trayIcon = name == kTrayIconValue,
                               .refreshOnNetworkChange = name == kRefreshOnNetworkChangeValue,
                               .showIPv6 = name == kShowIPv6Value});
        }
    }
    ShowSwitches();
}

void WindowCommands::StartExtras(OptIns switches) {
    extras_ = std::make_unique<DesktopExtras>(form_, settings_, switches, sink_, serviceHost6_, makeNetworkSource_);
    extras_->OnSwitched = [this] { ShowSwitches(); };
    if (changeCommand_) extras_->RunOnChange(*changeCommand_);
}

void WindowCommands::ShowSwitches() {
    const OptIns switches = extras_ ? extras_->Switches() : OptIns{};
    menu_.SetItemChecked(Id(WindowItem::ChangeNotices), switches.notifyOnChange);
    menu_.SetItemChecked(Id(WindowItem::TrayIcon), switches.trayIcon);
    menu_.SetItemChecked(Id(WindowItem::NetworkRefresh), switches.refreshOnNetworkChange);
    menu_.SetItemChecked(Id(WindowItem::ShowIPv6), switches.showIPv6);
}

}  // namespace tovrin::app
