#include "app/WindowCommands.h"

#include <utility>

#include "app/HistoryWindow.h"
#include "app/SettingsWindow.h"
#include "base/IpAddressText.h"
#include "base/TextTrim.h"

namespace tovrin::app {

WindowCommands::WindowCommands(TForm1& form, std::optional<SettingsLocation> settings, NoticeSink sink,
                               ServiceHostSource serviceHost6, ui::NetworkChangeSourceMaker makeNetworkSource,
                               std::string builtInService, std::string builtInLocationService)
    : form_(form),
      settings_(std::move(settings)),
      sink_(std::move(sink)),
      serviceHost6_(std::move(serviceHost6)),
      builtInLocationService_(std::move(builtInLocationService)),
      makeNetworkSource_(std::move(makeNetworkSource)),
      builtInService_(std::move(builtInService)),
      changeCommand_(ReadChangeCommand(settings_)),
      menu_(form) {
    FillWindowMenu(menu_, WindowMenuHandlers{
        .refreshNow = [this] { form_.RefreshNow(); },
        .noticesSwitched = [this](bool on) { Switch(kNotifyOnChangeValue, on); },
        .iconSwitched = [this](bool on) { Switch(kTrayIconValue, on); },
        .networkRefreshSwitched = [this](bool on) { Switch(kRefreshOnNetworkChangeValue, on); },
        .ipv6Switched = [this](bool on) { Switch(kShowIPv6Value, on); },
        .failuresInTraySwitched = [this](bool on) { Switch(kFailuresInTrayValue, on); },
        .openSettings = [this] { OpenSettings(); },
        .systemProxySwitched = [this](bool on) { Switch(kUseSystemProxyValue, on); },
        .openHistory = [this] { OpenHistory(); },
    });
    const OptIns switches = ReadOptIns(settings_);
    if (AnyOn(switches) || changeCommand_) StartExtras(switches);
    ShowSwitches();
}

WindowCommands::~WindowCommands() {
    // The settings window goes with the main window; what it would tell is ours.
    CloseSettingsWindow();
    CloseHistoryWindow();
    if (extras_) {
        extras_->OnSwitched = nullptr;
        extras_->OnOpenSettings = nullptr;
        extras_->OnOpenHistory = nullptr;
    }
}

void WindowCommands::OpenSettings() {
    SettingsWindowEvents events;
    events.saved = [this](const SettingsFormValues& before, const SettingsFormValues& after) {
        SettingsSaved(before, after);
    };
    // What "Run now" runs the command with: the address the window shows, if its reply is one.
    events.shownAddress = [this]() -> std::optional<std::string> {
        const auto shown = form_.ShownReply();
        if (!shown || !platform::IsIpAddressText(*shown)) return std::nullopt;
        return std::string(Trim(*shown));
    };
    events.builtInService = builtInService_;
    // Where the address is, as the extras last learnt it (ShowLocation).
    events.locationNow = [this]() -> std::string {
        if (!extras_) return {};
        return extras_->LocationText().value_or(std::string{});
    };
    ShowSettingsWindow(form_, settings_, std::move(events));
}

void WindowCommands::OpenHistory() {
    ShowHistoryWindow(form_, HistorySource{.load = LoadHistoryRecords,
                                           .folder = HistoryFolder(),
                                           // As this run keeps it: the extras run whenever it is on.
                                           .keepHistory = extras_ && extras_->Switches().keepHistory});
}

// The values are written already: the switches take effect as their menu
// items would make them, without being written again. Start at login was set
// through the system with the rest: the tray reads it as its menu opens.
void WindowCommands::SettingsSaved(const SettingsFormValues& before, const SettingsFormValues& after) {
    const OptIns switches = WithFormSwitches(extras_ ? extras_->Switches() : OptIns{}, after);
    // Without the extras nothing else follows these two switches.
    if (!extras_) {
        form_.SetUsesSystemProxy(after.useSystemProxy);
        form_.SetServicesMustAgree(after.servicesMustAgree);
    }
    if (before.onChangeCommand != after.onChangeCommand) TakeChangeCommand(after.onChangeCommand);
    TakeSwitches(switches);
}

void WindowCommands::TakeChangeCommand(const std::string& commandLine) {
    changeCommand_ = Trim(commandLine).empty() ? std::nullopt : std::optional<std::string>(commandLine);
    if (extras_) {
        extras_->SetChangeCommand(changeCommand_);
    } else if (changeCommand_) {
        StartExtras(OptIns{});
    }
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
        } else if (name == kFailuresInTrayValue) {
            extras_->SwitchFailuresInTray(on);
        } else if (name == kUseSystemProxyValue) {
            extras_->SwitchSystemProxy(on);
        } else {
            extras_->SwitchNetworkRefresh(on);
        }
    } else {
        if (settings_) WriteOptIn(*settings_, name, on);
        if (name == kUseSystemProxyValue) {
            // Nothing beyond the window needs to run for it.
            form_.SetUsesSystemProxy(on);
        } else if (on) {
            StartExtras(OptIns{.notifyOnChange = name == kNotifyOnChangeValue,
                               .trayIcon = name == kTrayIconValue,
                               .refreshOnNetworkChange = name == kRefreshOnNetworkChangeValue,
                               .showIPv6 = name == kShowIPv6Value,
                               .failuresInTray = name == kFailuresInTrayValue,
                               .useSystemProxy = form_.UsesSystemProxy()});
        }
    }
    ShowSwitches();
}

void WindowCommands::TakeSwitches(const OptIns& switches) {
    if (extras_) {
        extras_->TakeSwitches(switches);
    } else if (AnyOn(switches)) {
        StartExtras(switches);
    }
    ShowSwitches();
}

void WindowCommands::StartExtras(OptIns switches) {
    extras_ = std::make_unique<DesktopExtras>(form_, settings_, switches, sink_, serviceHost6_, makeNetworkSource_);
    extras_->SetBuiltInLocationService(builtInLocationService_);
    extras_->OnSwitched = [this] { ShowSwitches(); };
    extras_->OnOpenSettings = [this] { OpenSettings(); };
    extras_->OnOpenHistory = [this] { OpenHistory(); };
    if (changeCommand_) extras_->RunOnChange(*changeCommand_);
}

void WindowCommands::ShowSwitches() {
    const OptIns switches = extras_ ? extras_->Switches() : OptIns{};
    menu_.SetItemChecked(Id(WindowItem::ChangeNotices), switches.notifyOnChange);
    menu_.SetItemChecked(Id(WindowItem::TrayIcon), switches.trayIcon);
    menu_.SetItemChecked(Id(WindowItem::NetworkRefresh), switches.refreshOnNetworkChange);
    menu_.SetItemChecked(Id(WindowItem::ShowIPv6), switches.showIPv6);
    menu_.SetItemChecked(Id(WindowItem::FailuresInTray), switches.failuresInTray);
    menu_.SetItemChecked(Id(WindowItem::SystemProxy), form_.UsesSystemProxy());
}

}  // namespace tovrin::app
