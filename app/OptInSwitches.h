#pragma once
// The switches for what Tovrin does beyond its window: a desktop notice when
// the address changes, an icon in the system tray, the IPv6 address fetched
// beside the IPv4 one for those two, and a refresh when the system's network
// changes. Each is a REG_DWORD directly under the application's key, beside
// ServiceHost; 1 turns it on, anything else (another number, another type, no
// value) leaves it off. They are read once, at start-up; the tray menu writes
// them back when the user flips one, so nobody has to edit the file for them
// twice.
#include <optional>
#include <string_view>

#include "app/SettingsLocation.h"

namespace tovrin::app {

inline constexpr std::string_view kNotifyOnChangeValue = "NotifyOnChange";
inline constexpr std::string_view kTrayIconValue = "TrayIcon";
inline constexpr std::string_view kRefreshOnNetworkChangeValue = "RefreshOnNetworkChange";
inline constexpr std::string_view kShowIPv6Value = "ShowIPv6";
// While the tray icon is shown, failed refreshes are told there, not in boxes.
inline constexpr std::string_view kFailuresInTrayValue = "FailuresInTray";
// The address services are asked through the proxy the system names.
inline constexpr std::string_view kUseSystemProxyValue = "UseSystemProxy";
// Each address seen, and each span without one, appended to a history file.
inline constexpr std::string_view kKeepHistoryValue = "KeepHistory";
// With more than one service listed, the first two that answer must agree.
inline constexpr std::string_view kServicesMustAgreeValue = "ServicesMustAgree";
// Where the address is (country, region, city, network), asked of
// LocationService when the address changes.
inline constexpr std::string_view kShowLocationValue = "ShowLocation";

struct OptIns {
    bool notifyOnChange = false;
    bool trayIcon = false;
    bool refreshOnNetworkChange = false;
    // The IPv6 address fetched too, from ServiceHost6, for the tray and the notices.
    bool showIPv6 = false;
    // Failures told by the tray icon alone, while it is shown.
    bool failuresInTray = false;
    // Fetches through the system's proxy (the environment's, Windows' settings).
    bool useSystemProxy = false;
    // A history of addresses, in the user's state folder.
    bool keepHistory = false;
    // An address only once two services give the same one.
    bool servicesMustAgree = false;
    // The location of each new address, for the tooltip, notices and history.
    bool showLocation = false;
    friend bool operator==(const OptIns&, const OptIns&) = default;
};

// Whether any switch is on: the extras run only then (FailuresInTray alone
// changes nothing, but the extras keep it for the icon switched on later).
[[nodiscard]] constexpr bool AnyOn(const OptIns& switches) noexcept {
    return switches.notifyOnChange || switches.trayIcon || switches.refreshOnNetworkChange || switches.showIPv6 ||
           switches.failuresInTray || switches.keepHistory || switches.showLocation;
}

// The switches as the settings file holds them. Nothing is written. A file
// that cannot be read or parsed leaves them all off: the window's restore reports
// it, and the program must run on as it would without them.
[[nodiscard]] OptIns ReadOptIns(const std::optional<SettingsLocation>& settings) noexcept;

// Stores one switch (one of the names above) as REG_DWORD 1 or 0, creating
// the application's key when it is missing. Raises as the
// settings store does when the file is damaged or cannot be written.
void WriteOptIn(const SettingsLocation& settings, std::string_view name, bool on);

}  // namespace tovrin::app
