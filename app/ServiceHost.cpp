/*
 * Makes a callable that opens the settings store at each call and picks the host to ask. What it
 * read last and whether it has reported a bad value outlive the call in a ServiceHostMemory.
 */
#include "app/ServiceHost.h"

#include <memory>

#include "settings/RegistryException.h"
#include "settings/SettingsStore.h"

namespace tovrin::app {
namespace {

struct ServiceHostMemory {
    std::string lastRead;          // the service read last in this run, if any
    bool valueFailureShown = false;  // the value's own failure has been reported
};

}  // namespace

ServiceHostSource ServiceHostFrom(std::optional<SettingsLocation> settings, std::string builtIn,
                                  std::string_view valueName) {
    // Held by pointer because a std::function may be copied: all copies then share one memory and
    // report a failure once between them.
    auto memory = std::make_shared<ServiceHostMemory>();
    return [settings = std::move(settings), builtIn = std::move(builtIn), name = std::string(valueName),
            memory]() -> ServiceHostChoice {
        if (!settings) return builtIn;
        const auto fallback = [&] { return memory->lastRead.empty() ? builtIn : memory->lastRead; };
        try {
            const settings::SettingsStore store(settings->file, settings->applicationKey);
            const std::string host = store.ReadString("", name, "");
            // An empty value is remembered too, so once the override is cleared, a later failure
            // falls back to builtIn and not to the old host.
            memory->lastRead = host;
            memory->valueFailureShown = false;
            return host.empty() ? builtIn : host;
        } catch (const settings::ESettingsFileDamaged&) {
            return fallback();
        } catch (const settings::ESettingsFileUnreadable&) {
            return fallback();
        } catch (const settings::ERegistryException&) {
            if (memory->valueFailureShown) return fallback();
            memory->valueFailureShown = true;
            return ServiceHostChoice(fallback(), std::current_exception());
        }
    };
}

}  // namespace tovrin::app
