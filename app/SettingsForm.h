#pragma once
// What the settings window edits, apart from any window: the values as the
// store holds them, what is wrong with a value typed in, and the writing of
// what changed. Each port's window (app/qt/, app/win32/) shows these fields
// and calls these functions; nothing here knows a toolkit.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/LocationLookup.h"
#include "app/OptInSwitches.h"
#include "app/ServiceList.h"
#include "app/SettingsLocation.h"
#include "platform/SystemProxy.h"

namespace tovrin::app {

// The fields of the window, top to bottom, in its Tab order.
enum class SettingsField {
    ServiceHost,             // the selected entry of the service list, a URL (AddressServiceUrl.h)
    ServiceCertSha256,       // its pinned certificate, 64 hex digits or empty
    ServiceHost6,            // the selected entry of the IPv6 service list
    ServiceCert6Sha256,      // its pinned certificate
    OnChangeCommand,         // the command on change (ChangeCommand.h)
    NotifyOnChange,          // "Change notices"
    TrayIcon,                // "Tray icon"
    FailuresInTray,          // "Failures in the tray"
    RefreshOnNetworkChange,  // "Refresh on network change"
    ShowIPv6,                // "IPv6 address"
    KeepHistory,             // "Keep a history of addresses"
    ServicesMustAgree,       // "The first two services must agree"
    ShowLocation,            // "Show where the address is"
    StartAtLogin,            // "Start at login": the system's, not a value
    LocationService,         // where the location is asked, an http(s) URL
    UseSystemProxy,          // "Use the system's proxy"
};

// The service list holds this many entries at most.
inline constexpr std::size_t kMostServices = kMostListedServices;

// The two service lists the window edits, one at a time.
enum class ServiceFamily { IPv4, IPv6 };

// The family whose list (or pin) a field edits: the service fields and
// their pins; none for the others.
[[nodiscard]] std::optional<ServiceFamily> FamilyOf(SettingsField field);

// Every field's value. The texts are as the store holds them (empty: none,
// the built-in service); the switches as their dwords say (1 on).
struct SettingsFormValues {
    std::string serviceHost{};
    std::string serviceCertSha256{};
    std::string serviceHost6{};
    std::string serviceCert6Sha256{};
    std::string onChangeCommand{};
    // The ServiceHosts lines, at most kMostServices of them; empty when the
    // value is missing (ServiceList gives what the window lists).
    std::vector<std::string> serviceHosts{};
    // The same of ServiceHosts6, beside ServiceHost6.
    std::vector<std::string> serviceHosts6{};
    std::string locationService{};
    bool notifyOnChange = false;
    bool trayIcon = false;
    bool failuresInTray = false;
    bool refreshOnNetworkChange = false;
    bool showIPv6 = false;
    bool keepHistory = false;
    bool servicesMustAgree = false;
    bool showLocation = false;
    bool useSystemProxy = false;
    bool startAtLogin = false;

    friend bool operator==(const SettingsFormValues&, const SettingsFormValues&) = default;
};

// The values now: read from the store (a file that cannot be read or a
// value of the wrong type reads as empty or off) and, for StartAtLogin,
// from the system.
[[nodiscard]] SettingsFormValues ReadSettingsForm(const std::optional<SettingsLocation>& settings);

// A family's services as the window lists them: the ServiceHosts (or
// ServiceHosts6) lines when there are any, else the one ServiceHost (or
// ServiceHost6).
[[nodiscard]] std::vector<std::string> ServiceList(const SettingsFormValues& values,
                                                   ServiceFamily family = ServiceFamily::IPv4);

// Takes a family's list as typed, so that old files stay as they were: one
// entry is ServiceHost (and ServiceHosts goes), two or more are ServiceHosts
// (ServiceHost stays as it was); the same of ServiceHost6 and ServiceHosts6.
// A list as ServiceList gives it changes nothing; an empty one is one empty
// entry, the built-in service.
void SetServiceList(SettingsFormValues& values, std::vector<std::string> list,
                    ServiceFamily family = ServiceFamily::IPv4);

// A value that cannot be used, with what is wrong, in words for the label
// beside its field.
struct SettingsProblem {
    SettingsField field;
    std::string message;
    // Of a service list (ServiceHost, ServiceHost6), the entry it is about
    // (from 0); 0 for the other fields.
    std::size_t entry = 0;

    friend bool operator==(const SettingsProblem&, const SettingsProblem&) = default;
};

// Every problem of the values typed in, in field order; none when OK may save.
[[nodiscard]] std::vector<SettingsProblem> CheckSettingsForm(const SettingsFormValues& values);

// Writes what differs between `before` (what ReadSettingsForm gave when the
// window opened) and `after`, and nothing else: the values in one batch of
// the store (its lock and rename), the start at login through the system.
// Nothing is written when nothing differs, so the file keeps its bytes.
// Raises as the store does.
void WriteChangedSettings(const SettingsLocation& settings, const SettingsFormValues& before,
                          const SettingsFormValues& after);

// The read-only line of where the address is: the text its owner gives
// (as it came: the window shows it as plain text), "Not known yet" for none.
[[nodiscard]] std::string LocationNowLine(std::string_view locationNow);

// The read-only line of the proxy that the system names for `url` (the
// first service's page), whether or not UseSystemProxy is on:
// "from the environment: http://proxy:3128", "from Windows' settings: ...",
// "none", or why the one named cannot be used.
[[nodiscard]] std::string ProxyInUseLine(const platform::SystemProxySettings& system, std::string_view url);
// `switches` with each that the window shows as `values` hold it.
[[nodiscard]] OptIns WithFormSwitches(OptIns switches, const SettingsFormValues& values);

// The same line for the first of the IPv4 `services` typed in, the
// `builtInService` when none is: the system's proxy settings read for its page.
[[nodiscard]] std::string ProxyInUseLineFor(const std::vector<std::string>& services,
                                            const std::string& builtInService);

}  // namespace tovrin::app
