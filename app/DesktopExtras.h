#pragma once
// What Tovrin offers beyond its window, for those who switch it on (see
// OptInSwitches.h): a desktop notice when the address changes, and an icon in
// the system tray whose tooltip is the address and whose menu copies it,
// refreshes it now, brings the window up, flips both switches, starts the
// program at login or not, and quits. After a failed refresh the tooltip says
// so and the icon is dimmed, until a refresh succeeds. With ShowIPv6 on, each
// refresh also fetches the IPv6 address (IPv6Refresh.h) for a second line of
// the tooltip, its own copy item and its own change notices; its failures
// only mark that line. With its switch on, a change of the system's network
// refreshes (NetworkChangeRefresh.h). With FailuresInTray on, while the icon
// is shown in a tray, a failed refresh opens no box: the icon and its
// tooltip tell it, and a notice when the failures start and when they end
// (FailureNotices.h). With ShowLocation on, each new address (the first of
// the run included) is located (LocationLookup.h) before anything tells of
// it: the tooltip has the place under the address, and the change notice a
// last line with it. With KeepHistory on, each address seen and each span
// without one goes to the history file (HistoryStore.h); a history that
// cannot be written is told once, by a notice, and by the tooltip's last line
// until it can. With every switch off none of this exists, and the
// program runs as it would without it.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ChangeCommand.h"
#include "app/ChangeNotice.h"
#include "app/NetworkChangeRefresh.h"
#include "app/IPv6Refresh.h"
#include "app/LocationLookup.h"
#include "app/Menus.h"
#include "app/OptInSwitches.h"
#include "app/ServiceHostChoice.h"
#include "app/fMain.h"
#include "ui/DesktopNotices.h"
#include "ui/NetworkChanges.h"
#include "ui/OneShotTimer.h"
#include "ui/TrayIcon.h"

namespace tovrin::app {

// The name that notices go out under, and the icon's name in the icon theme.
inline constexpr std::string_view kNoticeApplicationName = "Tovrin";
inline constexpr std::string_view kIconName = "tovrin";

// Where notices go: the desktop's notification service unless a test says otherwise.
using NoticeSink = std::function<void(const ChangeNoticeText& notice)>;

class DesktopExtras {
public:
    // Follows `form`'s replies from now on, starting from the address it
    // shows now, and, when `switches.trayIcon` is on, puts the icon in the tray. `settings` is where the menu writes the
    // switches back; without it they last for this run only. `serviceHost6`
    // is the IPv6 address service; without it no IPv6 address is fetched.
    // The network is watched through the sources `makeNetworkSource` gives,
    // the system's when it is empty.
    DesktopExtras(TForm1& form, std::optional<SettingsLocation> settings, OptIns switches, NoticeSink sink = nullptr,
                  ServiceHostSource serviceHost6 = nullptr, ui::NetworkChangeSourceMaker makeNetworkSource = nullptr);
    ~DesktopExtras();
    DesktopExtras(const DesktopExtras&) = delete;
    DesktopExtras& operator=(const DesktopExtras&) = delete;

    [[nodiscard]] const OptIns& Switches() const noexcept { return switches_; }
    [[nodiscard]] ui::TTrayIcon& Tray() noexcept { return tray_; }

    // Flip a switch as its tray menu item does: written back at once, the
    // menu's check mark and the icon following. Raises as WriteOptIn does,
    // and then leaves the switch as it was.
    void SwitchNotices(bool on);
    void SwitchIcon(bool on);
    void SwitchIPv6(bool on);
    void SwitchNetworkRefresh(bool on);
    void SwitchFailuresInTray(bool on);
    // The services asked through the system's proxy, from the next fetch on.
    void SwitchSystemProxy(bool on);
    // Takes switches that are stored already (the settings window wrote
    // them): each that differs acts as its menu item does, nothing written.
    void TakeSwitches(const OptIns& switches);
    // Whether network changes are followed now: only while that switch is on.
    [[nodiscard]] bool FollowsNetworkChanges() const noexcept { return networkRefresh_ != nullptr; }
    // Runs `commandLine` at each change of an address from now on (ChangeCommand.h).
    void RunOnChange(std::string commandLine);
    // Takes a command saved anew: none runs with none; the changes already
    // told stay told, so the next change is told against the address of now.
    void SetChangeCommand(std::optional<std::string> commandLine);
    [[nodiscard]] const ChangeCommand* Command() const noexcept { return command_.get(); }
    // The location service asked when the settings name none; with none here
    // either (as until this is called), nothing is located: only the program
    // itself names the public one. With ShowLocation on, the address shown
    // now (extras started while the program runs) is located at once.
    void SetBuiltInLocationService(std::string service);
    // The line that tells where the address is ("Stockholm, Sweden, AS64500
    // Example Net", or "location unknown: <why>"), once it was located; none
    // while ShowLocation is off or the last reply was no address.
    [[nodiscard]] std::optional<std::string> LocationText() const;
    // Told after a switch has been flipped, in the tray menu or by the calls above.
    std::function<void()> OnSwitched;
    // "Settings..." in the tray menu: whoever owns the extras opens the window.
    std::function<void()> OnOpenSettings;
    // "History..." in the tray menu, the same way.
    std::function<void()> OnOpenHistory;

private:
    // What the history knows of one family's addresses in this run.
    struct HistoryTrack {
        std::optional<std::string> last;  // the last address written
        bool failing = false;             // a span without an address is open
    };

    // Writes one switch back and takes it, its tray item's check mark following.
    void StoreSwitch(TrayItem item, std::string_view name, bool OptIns::*field, bool on);
    void ShowSwitches();
    void TakeReply(std::string_view reply);
    // True when the failure was told here and is to open no box.
    [[nodiscard]] bool RefreshFailed(std::exception_ptr failure);
    // Whether failed refreshes are told by the icon alone now.
    [[nodiscard]] bool FailuresToldHere() const;
    // The IPv6 fetch after the window's exchange, while ShowIPv6 is on; that
    // of the first show once the window is on the screen.
    void FetchIPv6() noexcept;
    void FetchIPv6Now() noexcept;
    void TakeIPv6Reply(std::string_view reply);
    // Locates the address of the last reply unless it is located already.
    void LocateNewAddress() noexcept;
    // The tooltip and the icon: the address, and the failure since it came.
    void ShowAddress();
    // The history's part of a reply: the first address of the run, a change,
    // or the address that ends a span without one; a reply that is no
    // address starts such a span.
    void FollowInHistory(std::string_view family, HistoryTrack& track, const AddressWatch& watch,
                         const std::string& service);
    // A failed refresh starts a span without an address, written at once.
    void StartGapInHistory(std::string_view family, HistoryTrack& track, std::string_view note,
                           const std::string& service);
    // Starts the history of this run afresh, from the addresses of now.
    void StartHistory();
    // Writes one record of the history, while KeepHistory is on: every
    // record goes through here.
    void RecordInHistory(std::string_view family, std::string_view oldAddress, std::string_view newAddress,
                         std::string_view note, const std::string& service);
    void SwitchStartAtLogin(bool on);
    void FollowNetworkChanges(bool on);
    void ShowStartAtLogin();

    TForm1& form_;
    std::optional<SettingsLocation> settings_;
    OptIns switches_;
    AddressWatch watch_;
    // What the tooltip says of the last refresh, while it failed.
    std::optional<std::string> failureLine_;
    // A notice said that refreshes fail, and none since that they work again.
    bool failingTold_ = false;
    ServiceHostSource serviceHost6_;
    std::unique_ptr<IPv6Refresh> ipv6_;  // made at the first IPv6 fetch
    AddressWatch watch6_;
    std::string builtInLocationService_;
    LocationLookup locationLookup_;
    // The address located last, and where it is; both empty while ShowLocation is off.
    std::optional<std::string> locatedAddress_;
    std::optional<LocationReading> location_;
    // The URL the last IPv6 fetch asked for.
    std::string service6_;
    // The same for the IPv6 fetch.
    std::optional<std::string> failureLine6_;
    // The first show's IPv6 fetch, on the loop's next turn.
    ui::TOneShotTimer ipv6Soon_{[this] { FetchIPv6Now(); }};
    // The tray icon exists all along, shown only while its switch is on: it
    // is also the fallback for notices where no notification service runs.
    ui::TTrayIcon tray_;
    std::unique_ptr<ui::TDesktopNotices> desktopNotices_;
    NoticeSink sink_;
    ui::NetworkChangeSourceMaker makeNetworkSource_;
    std::unique_ptr<NetworkChangeRefresh> networkRefresh_;
    std::unique_ptr<ChangeCommand> command_;
    HistoryTrack history4_;
    HistoryTrack history6_;
    // Why the last record could not be written; none once one was.
    std::optional<std::string> historyFailure_;
};

// The extras when the settings switch any of them on or name a command on
// change; none otherwise.
[[nodiscard]] std::unique_ptr<DesktopExtras> StartDesktopExtras(TForm1& form,
                                                                const std::optional<SettingsLocation>& settings);

}  // namespace tovrin::app
