#include "app/ServiceHost.h"

#include "settings/SettingsStore.h"

namespace tovrin::app {

ServiceHostSource ServiceHostFrom(std::optional<SettingsLocation> settings, std::string builtIn) {
    return [settings = std::move(settings), builtIn = std::move(builtIn)] {
        if (!settings) return builtIn;
        const settings::SettingsStore store(settings->file, settings->applicationKey);
        std::string host = store.ReadString("", kServiceHostValue, "");
        return host.empty() ? builtIn : host;
    };
}

}  // namespace tovrin::app
