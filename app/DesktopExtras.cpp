#include "app/DesktopExtras.h"

#include <utility>

#include "app/ErrorDisplay.h"
#include "app/FailureNotices.h"
#include "app/HistoryStore.h"
#include "app/LocationText.h"
#include "app/StaleMark.h"
#include "platform/HistoryFile.h"
#include "platform/LocalTime.h"
#include "platform/StartAtLogin.h"
#include "platform/TimeStamp.h"
#include "ui/BringToFront.h"
#include "ui/Clipboard.h"

#ifndef TOVRIN_APP_ID
#error "TOVRIN_APP_ID names the desktop entry the package installs; the build sets it"
#endif

namespace tovrin::app {
namespace {

// The desktop entry the package installs (the application's id, without
// ".desktop"): per-application notification settings know the notices by it.
constexpr const char* kDesktopEntry = TOVRIN_APP_ID;
// The tooltip until the first reply is in.
constexpr std::string_view kToolTipBeforeFirstReply = "Tovrin";
// Marks the IPv6 fetch's failure line, below the IPv4 one's.
constexpr std::string_view kIPv6FailurePrefix = "IPv6: ";
// The notice, and the start of the tooltip's line, when the history cannot be written.
constexpr std::string_view kHistoryCannotWriteTitle = "The history of addresses could not be written";
constexpr std::string_view kHistoryCannotWriteLine = "history not written: ";
// Longest reason shown: a long path and the system's words fit.
constexpr std::size_t kHistoryReasonBytes = 256;

}  // namespace

DesktopExtras::DesktopExtras(TForm1& form, std::optional<SettingsLocation> settings, OptIns switches,
                             NoticeSink sink, ServiceHostSource serviceHost6,
                             ui::NetworkChangeSourceMaker makeNetworkSource)
    : form_(form),
      settings_(std::move(settings)),
      switches_(switches),
      serviceHost6_(std::move(serviceHost6)),
      locationLookup_(switches.useSystemProxy),
      sink_(std::move(sink)),
      makeNetworkSource_(makeNetworkSource ? std::move(makeNetworkSource) : ui::MakeSystemNetworkChangeSource) {
    FillTrayMenu(tray_, TrayMenuHandlers{
        .copyAddress = [this] { ui::CopyToClipboard(watch_.CopyText()); },
        .refreshNow = [this] { form_.RefreshNow(); },
        .showWindow = [this] { ui::BringToFront(form_); },
        .noticesSwitched = [this](bool on) { SwitchNotices(on); },
        .iconSwitched = [this](bool on) { SwitchIcon(on); },
        // The normal close: the close query saves the settings, and the run ends with 0.
        .quit = [this] { form_.Close(); },
        .networkRefreshSwitched = [this](bool on) { SwitchNetworkRefresh(on); },
        .startAtLoginSwitched = [this](bool on) { SwitchStartAtLogin(on); },
        // What the system holds may have changed since the menu last opened
        // (an installer, the user by hand): read anew each time.
        .menuOpening = [this] { ShowStartAtLogin(); },
        .copyIPv6Address = [this] { ui::CopyToClipboard(watch6_.CopyText()); },
        .ipv6Switched = [this](bool on) { SwitchIPv6(on); },
        .failuresInTraySwitched = [this](bool on) { SwitchFailuresInTray(on); },
        .openSettings = [this] {
            if (OnOpenSettings) OnOpenSettings();
        },
        .systemProxySwitched = [this](bool on) { SwitchSystemProxy(on); },
        .openHistory = [this] {
            if (OnOpenHistory) OnOpenHistory();
        },
    });
    if (!sink_) {
        desktopNotices_ = std::make_unique<ui::TDesktopNotices>(
            std::string(kNoticeApplicationName), std::string(kIconName), kDesktopEntry,
            [this](const std::string& title, const std::string& body) {
                if (tray_.Visible()) tray_.ShowMessage(title, body);
            });
        sink_ = [this](const ChangeNoticeText& notice) { desktopNotices_->Show(notice.title, notice.body); };
    }
    // Started from a menu, the extras take the address the window shows now,
    // as if its reply had just come, but give no notice for it: the tooltip
    // and "Copy address" have it at once, and the next change is told against it.
    if (const auto shown = form_.ShownReply()) (void)watch_.Take(*shown);
    StartHistory();
    ShowAddress();
    tray_.SetItemEnabled(Id(TrayItem::CopyAddress), watch_.HasAddress());
    tray_.SetItemEnabled(Id(TrayItem::CopyIPv6Address), false);
    tray_.SetItemVisible(Id(TrayItem::CopyIPv6Address), switches_.showIPv6);
    ShowSwitches();
    ShowStartAtLogin();
    tray_.SetVisible(switches_.trayIcon);
    form_.OnReply = [this](std::string_view reply) { TakeReply(reply); };
    form_.OnRefreshFailed = [this](std::exception_ptr failure) { return RefreshFailed(std::move(failure)); };
    form_.OnExchangeDone = [this] { FetchIPv6(); };
    if (switches_.refreshOnNetworkChange) FollowNetworkChanges(true);
}

DesktopExtras::~DesktopExtras() {
    networkRefresh_.reset();
    form_.OnReply = nullptr;
    form_.OnRefreshFailed = nullptr;
    form_.OnExchangeDone = nullptr;
}

void DesktopExtras::TakeReply(std::string_view reply) {
    // The address is followed even while notices are off, so that the first
    // change after they are switched on is told against the right address.
    const auto notice = watch_.Take(reply);
    failureLine_.reset();
    // Located before anything tells of the new address, so that all of it tells where it is.
    LocateNewAddress();
    FollowInHistory(kIPv4Family, history4_, watch_, form_.AnsweringService());
    if (command_ && watch_.HasAddress()) command_->Take(AddressSide::Window, watch_.CopyText());
    ShowAddress();
    tray_.SetItemEnabled(Id(TrayItem::CopyAddress), watch_.HasAddress());
    if (std::exchange(failingTold_, false)) sink_(RefreshesBackNotice(watch_.ToolTip(kToolTipBeforeFirstReply)));
    if (notice && switches_.notifyOnChange) {
        sink_(location_ && notice->title == kChangeNoticeTitle ? WithLocation(*notice, *location_) : *notice);
    }
}

// Once per address: the periodic refreshes of the same address send nothing.
// Nothing of it may fail the refresh that brought the address.
void DesktopExtras::LocateNewAddress() noexcept {
    try {
        if (!switches_.showLocation || !watch_.HasAddress()) return;
        const std::string address = watch_.CopyText();
        if (locatedAddress_ == address) return;
        locatedAddress_ = address;
        location_ = LocationUnknown{"LocationService cannot be read"};
        auto service = LocationServiceIn(settings_, builtInLocationService_);
        if (auto* unknown = std::get_if<LocationUnknown>(&service)) {
            location_ = std::move(*unknown);
        } else {
            location_ = locationLookup_.Locate(std::get<std::string>(service), address);
        }
    } catch (...) {
    }
}

void DesktopExtras::SetBuiltInLocationService(std::string service) {
    builtInLocationService_ = std::move(service);
    LocateNewAddress();
    ShowAddress();
}

std::optional<std::string> DesktopExtras::LocationText() const {
    if (!switches_.showLocation || !location_ || !watch_.HasAddress()) return std::nullopt;
    return LocationLine(*location_);
}

// The failure as its box tells it, with the time; a failure that opens no box
// (a fetch cut short as the program ends) marks nothing. While the icon
// tells failures alone, the first of a run of them gives a notice, and the
// others only their mark.
bool DesktopExtras::RefreshFailed(std::exception_ptr failure) {
    const std::optional<std::string> boxText = ErrorBoxTextOf(std::move(failure));
    if (!boxText) return false;
    failureLine_ = FailedRefreshLine(platform::LocalClockTimeNow(), *boxText);
    StartGapInHistory(kIPv4Family, history4_, *boxText, form_.AskedService());
    ShowAddress();
    if (!FailuresToldHere()) return false;
    if (!std::exchange(failingTold_, true)) sink_(RefreshesFailNotice(*boxText));
    return true;
}

// Only an icon that the desktop shows tells anything: without a tray (none
// yet at the start of a session, or none at all), failures open their boxes.
bool DesktopExtras::FailuresToldHere() const {
    return switches_.failuresInTray && tray_.Visible() && ui::TTrayIcon::Available();
}

// The first show's fetch waits until the window is on the screen, so that a
// broken IPv6 path does not keep it from showing; the others go at once.
void DesktopExtras::FetchIPv6() noexcept {
    if (!switches_.showIPv6 || !serviceHost6_) return;
    if (!form_.Visible() && ipv6Soon_.FireAt(ui::TimerClock::now())) return;
    FetchIPv6Now();
}

// Nothing of the IPv6 fetch may reach the window's error display: whatever
// goes wrong here is dropped, and the next refresh tries again.
void DesktopExtras::FetchIPv6Now() noexcept {
    ipv6Soon_.Cancel();
    if (!switches_.showIPv6 || !serviceHost6_) return;
    try {
        if (!ipv6_) ipv6_ = std::make_unique<IPv6Refresh>(serviceHost6_, form_.UsesSystemProxy(), form_.ServicesMustAgree());
        const IPv6Outcome outcome = ipv6_->Fetch();
        service6_ = outcome.service;
        if (outcome.reply) {
            TakeIPv6Reply(*outcome.reply);
            FollowInHistory(kIPv6Family, history6_, watch6_, service6_);
        } else if (outcome.failure) {
            StartGapInHistory(kIPv6Family, history6_, *outcome.failure, service6_);
        }
        if (outcome.failure) {
            failureLine6_ = std::string(kIPv6FailurePrefix) + FailedRefreshLine(platform::LocalClockTimeNow(), *outcome.failure);
        }
        ShowAddress();
    } catch (...) {
    }
}

void DesktopExtras::TakeIPv6Reply(std::string_view reply) {
    const auto notice = watch6_.Take(reply);
    failureLine6_.reset();
    if (command_ && watch6_.HasAddress()) command_->Take(AddressSide::IPv6, watch6_.CopyText());
    tray_.SetItemEnabled(Id(TrayItem::CopyIPv6Address), watch6_.HasAddress());
    if (notice && switches_.notifyOnChange) sink_(*notice);
}

// While ShowIPv6 is on, the IPv6 address (once one came) is the second line,
// and the failure lines follow the addresses, so that a cut at the limit
// takes a failure's words rather than an address.
void DesktopExtras::ShowAddress() {
    const std::string address = watch_.ToolTip(kToolTipBeforeFirstReply);
    const std::string location = LocationText().value_or("");
    const std::string commandLine = command_ ? CommandFailureLine(command_->StartFailure()) : "";
    const std::string historyLine =
        historyFailure_ ? std::string(kHistoryCannotWriteLine) + ShownAddress(*historyFailure_, kHistoryReasonBytes)
                        : std::string();
    if (switches_.showIPv6) {
        tray_.SetToolTip(ToolTipOfLines({address, location, watch6_.ToolTip(""), failureLine_ ? *failureLine_ : "",
                                         failureLine6_ ? *failureLine6_ : "", commandLine, historyLine},
                                        kToolTipBytes));
    } else {
        tray_.SetToolTip(ToolTipOfLines({address, location, failureLine_ ? *failureLine_ : "", commandLine, historyLine},
                                        kToolTipBytes));
    }
    tray_.SetDimmed(failureLine_.has_value());
}

// An address is written when it is the first of the run, differs from the
// one written before, or ends a span without one (the same address again
// then too, so that the span has an end).
void DesktopExtras::FollowInHistory(std::string_view family, HistoryTrack& track, const AddressWatch& watch,
                                    const std::string& service) {
    if (!switches_.keepHistory) return;
    if (!watch.HasAddress()) {
        StartGapInHistory(family, track, kNotAnAddressTitle, service);
        return;
    }
    std::string address = watch.CopyText();
    if (!track.failing && track.last == address) return;
    const std::string oldAddress = track.last.value_or("");
    track.last = std::move(address);
    track.failing = false;
    // The location is that of the IPv4 address, looked up before this.
    const std::string note = family == kIPv4Family ? LocationText().value_or("") : "";
    RecordInHistory(family, oldAddress, *track.last, note, service);
}

// Only the first failure of a span is written: it starts the span, and the
// next address ends it.
void DesktopExtras::StartGapInHistory(std::string_view family, HistoryTrack& track, std::string_view note,
                                      const std::string& service) {
    if (!switches_.keepHistory || std::exchange(track.failing, true)) return;
    RecordInHistory(family, track.last.value_or(""), "", note, service);
}

// Switched on while the program runs, the addresses shown now are the first
// of the history's run; switched off, the next run starts afresh.
void DesktopExtras::StartHistory() {
    history4_ = {};
    history6_ = {};
    if (!switches_.keepHistory) {
        if (std::exchange(historyFailure_, std::nullopt)) ShowAddress();
        return;
    }
    if (watch_.HasAddress()) FollowInHistory(kIPv4Family, history4_, watch_, form_.AnsweringService());
    if (switches_.showIPv6 && watch6_.HasAddress()) {
        FollowInHistory(kIPv6Family, history6_, watch6_, service6_);
    }
}

// A history that cannot be written stops nothing: the first failure of a run
// of them gives a notice, the tooltip says so until a record is written again.
void DesktopExtras::RecordInHistory(std::string_view family, std::string_view oldAddress,
                                    std::string_view newAddress, std::string_view note, const std::string& service) {
    if (!switches_.keepHistory) return;
    try {
        const auto file = platform::HistoryFilePath();
        if (!file) throw platform::EHistoryFileError("No home folder to keep the history in");
        platform::TimeStamps stamps = platform::TimeStampsNow();
        AppendToHistory(*file, HistoryRecord{std::move(stamps.utc), std::move(stamps.local), std::string(family),
                                             std::string(oldAddress), std::string(newAddress), service,
                                             std::string(note)});
        if (std::exchange(historyFailure_, std::nullopt)) ShowAddress();
    } catch (const std::exception& failure) {
        const bool first = !historyFailure_;
        historyFailure_ = failure.what();
        if (first) sink_({std::string(kHistoryCannotWriteTitle), ShownAddress(failure.what(), kHistoryReasonBytes)});
        ShowAddress();
    }
}

// A switch flipped in the menu is written back at once. Should that fail,
// the switch and its check mark stay as they were, and the failure is shown.
void DesktopExtras::StoreSwitch(TrayItem item, std::string_view name, bool OptIns::*field, bool on) {
    tray_.SetItemChecked(Id(item), switches_.*field);
    if (settings_) WriteOptIn(*settings_, name, on);
    OptIns switches = switches_;
    switches.*field = on;
    TakeSwitches(switches);
}

void DesktopExtras::SwitchNotices(bool on) {
    StoreSwitch(TrayItem::ChangeNotices, kNotifyOnChangeValue, &OptIns::notifyOnChange, on);
}

void DesktopExtras::SwitchIcon(bool on) { StoreSwitch(TrayItem::TrayIcon, kTrayIconValue, &OptIns::trayIcon, on); }

void DesktopExtras::SwitchIPv6(bool on) { StoreSwitch(TrayItem::ShowIPv6, kShowIPv6Value, &OptIns::showIPv6, on); }

void DesktopExtras::SwitchNetworkRefresh(bool on) {
    StoreSwitch(TrayItem::NetworkRefresh, kRefreshOnNetworkChangeValue, &OptIns::refreshOnNetworkChange, on);
}

void DesktopExtras::SwitchFailuresInTray(bool on) {
    StoreSwitch(TrayItem::FailuresInTray, kFailuresInTrayValue, &OptIns::failuresInTray, on);
}

void DesktopExtras::SwitchSystemProxy(bool on) {
    StoreSwitch(TrayItem::SystemProxy, kUseSystemProxyValue, &OptIns::useSystemProxy, on);
}

// The tooltip and "Copy address" follow the address whatever the switches
// say, so a switch turned on has them from its first moment on.
void DesktopExtras::TakeSwitches(const OptIns& switches) {
    const OptIns before = std::exchange(switches_, switches);
    ShowSwitches();
    if (switches.trayIcon != before.trayIcon) tray_.SetVisible(switches.trayIcon);
    if (switches.showIPv6 != before.showIPv6) {
        tray_.SetItemVisible(Id(TrayItem::CopyIPv6Address), switches.showIPv6);
        ShowAddress();
    }
    FollowNetworkChanges(switches.refreshOnNetworkChange);
    if (switches.keepHistory != before.keepHistory) StartHistory();
    if (switches.useSystemProxy != before.useSystemProxy) {
        form_.SetUsesSystemProxy(switches.useSystemProxy);
        if (ipv6_) ipv6_->SetUsesSystemProxy(switches.useSystemProxy);
        locationLookup_.SetUsesSystemProxy(switches.useSystemProxy);
    }
    // Switched on, the address of now is located at once; off, nothing of it stays.
    if (switches.showLocation != before.showLocation) {
        locatedAddress_.reset();
        location_.reset();
        LocateNewAddress();
        ShowAddress();
    }
    if (switches.servicesMustAgree != before.servicesMustAgree) {
        form_.SetServicesMustAgree(switches.servicesMustAgree);
        if (ipv6_) ipv6_->SetServicesMustAgree(switches.servicesMustAgree);
    }
    if (OnSwitched) OnSwitched();
}

void DesktopExtras::ShowSwitches() {
    tray_.SetItemChecked(Id(TrayItem::ChangeNotices), switches_.notifyOnChange);
    tray_.SetItemChecked(Id(TrayItem::TrayIcon), switches_.trayIcon);
    tray_.SetItemChecked(Id(TrayItem::FailuresInTray), switches_.failuresInTray);
    tray_.SetItemChecked(Id(TrayItem::ShowIPv6), switches_.showIPv6);
    tray_.SetItemChecked(Id(TrayItem::NetworkRefresh), switches_.refreshOnNetworkChange);
    tray_.SetItemChecked(Id(TrayItem::SystemProxy), switches_.useSystemProxy);
}

// The watch exists only while the switch is on: off, nothing listens to the network.
void DesktopExtras::FollowNetworkChanges(bool on) {
    if (!on) {
        networkRefresh_.reset();
    } else if (!networkRefresh_) {
        networkRefresh_ = std::make_unique<NetworkChangeRefresh>([this] { form_.RefreshNow(); }, makeNetworkSource_);
    }
}

// Not a setting of the program's own: the system's, written at once, and
// shown as the system then holds it. A failure leaves the check mark as the
// system's state and is shown.
void DesktopExtras::SwitchStartAtLogin(bool on) {
    ShowStartAtLogin();
    platform::SetStartAtLogin(on);
    ShowStartAtLogin();
}

void DesktopExtras::ShowStartAtLogin() {
    tray_.SetItemChecked(Id(TrayItem::StartAtLogin), platform::StartsAtLogin());
}

// A command that cannot start is told once, by a notice whether or not change
// notices are on, and by the tooltip's last line until it starts.
void DesktopExtras::RunOnChange(std::string commandLine) {
    command_ = std::make_unique<ChangeCommand>(std::move(commandLine), [this](const std::optional<std::string>& reason) {
        if (reason) sink_(CommandFailureNotice(*reason));
        ShowAddress();
    });
    // Named while the program runs: the addresses of now start nothing, the next change does.
    if (watch_.HasAddress()) command_->Take(AddressSide::Window, watch_.CopyText());
    if (watch6_.HasAddress()) command_->Take(AddressSide::IPv6, watch6_.CopyText());
}

void DesktopExtras::SetChangeCommand(std::optional<std::string> commandLine) {
    if (!commandLine) {
        command_.reset();
        ShowAddress();
    } else if (command_) {
        command_->SetCommandLine(std::move(*commandLine));
    } else {
        RunOnChange(std::move(*commandLine));
    }
}

std::unique_ptr<DesktopExtras> StartDesktopExtras(TForm1& form, const std::optional<SettingsLocation>& settings) {
    const OptIns switches = ReadOptIns(settings);
    auto command = ReadChangeCommand(settings);
    if (!AnyOn(switches) && !command) return nullptr;
    auto extras = std::make_unique<DesktopExtras>(form, settings, switches);
    if (command) extras->RunOnChange(std::move(*command));
    return extras;
}

}  // namespace tovrin::app
