/*
 * Reads and writes the switches in the settings, opening a store anew for each call.
 */
#include "app/OptInSwitches.h"

#include "settings/SettingsStore.h"

namespace tovrin::app {
namespace {

[[nodiscard]] bool IsOn(const settings::SettingsStore& store, std::string_view name) {
    const auto data = store.ReadValue("", name);
    return data && *data == settings::DwordData(1);
}

}  // namespace

OptIns ReadOptIns(const std::optional<SettingsLocation>& settings) noexcept {
    if (!settings) return {};
    try {
        const settings::SettingsStore store(settings->file, settings->applicationKey);
        // The values are matched to the fields of OptIns by position. Since they are all bool, a
        // swapped pair would compile unnoticed, so a new switch must take the same place in both.
        return OptIns{IsOn(store, kNotifyOnChangeValue), IsOn(store, kTrayIconValue),
                      IsOn(store, kRefreshOnNetworkChangeValue), IsOn(store, kShowIPv6Value),
                      IsOn(store, kFailuresInTrayValue), IsOn(store, kUseSystemProxyValue),
                      IsOn(store, kKeepHistoryValue),    IsOn(store, kServicesMustAgreeValue),
                      IsOn(store, kShowLocationValue)};
    } catch (...) {
        // The function is noexcept, so an exception getting past here would end the program. One
        // failing read also drops the switches read before it.
        return {};
    }
}

void WriteOptIn(const SettingsLocation& settings, std::string_view name, bool on) {
    settings::SettingsStore store(settings.file, settings.applicationKey);
    store.WriteValue("", name, settings::DwordData(on ? 1 : 0));
}

}  // namespace tovrin::app
