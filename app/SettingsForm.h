#pragma once
// What the settings window edits, apart from any window: the values as the
// store holds them, what is wrong with a value typed in, and the writing of
// what changed. Each port's window (app/qt/, app/win32/) shows these fields
// and calls these functions; nothing here knows a toolkit.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/SettingsLocation.h"

namespace tovrin::app {

// The fields of the window, top to bottom, in its Tab order.
enum class SettingsField {
    ServiceHost,             // the address service, a URL (AddressServiceUrl.h)
    ServiceCertSha256,       // its pinned certificate, 64 hex digits or empty
    ServiceHost6,            // the IPv6 address service
    ServiceCert6Sha256,      // its pinned certificate
    OnChangeCommand,         // the command on change (ChangeCommand.h)
    NotifyOnChange,          // "Change notices"
    TrayIcon,                // "Tray icon"
    FailuresInTray,          // "Failures in the tray"
    RefreshOnNetworkChange,  // "Refresh on network change"
    ShowIPv6,                // "IPv6 address"
    StartAtLogin,            // "Start at login": the system's, not a value
};

// Every field's value. The texts are as the store holds them (empty: none,
// the built-in service); the switches as their dwords say (1 on).
struct SettingsFormValues {
    std::string serviceHost{};
    std::string serviceCertSha256{};
    std::string serviceHost6{};
    std::string serviceCert6Sha256{};
    std::string onChangeCommand{};
    bool notifyOnChange = false;
    bool trayIcon = false;
    bool failuresInTray = false;
    bool refreshOnNetworkChange = false;
    bool showIPv6 = false;
    bool startAtLogin = false;

    friend bool operator==(const SettingsFormValues&, const SettingsFormValues&) = default;
};

// The values now: read from the store (a file that cannot be read or a
// value of the wrong type reads as empty or off) and, for StartAtLogin,
// from the system.
[[nodiscard]] SettingsFormValues ReadSettingsForm(const std::optional<SettingsLocation>& settings);

// A value that cannot be used, with what is wrong, in words for the label
// beside its field.
struct SettingsProblem {
    SettingsField field;
    std::string message;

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

}  // namespace tovrin::app
