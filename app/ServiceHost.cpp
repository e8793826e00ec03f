#include "app/ServiceHost.h"

#include <memory>

#include "app/AddressPage.h"
#include "app/ServiceList.h"

#include "settings/RegistryException.h"
#include "settings/SettingsStore.h"

namespace tovrin::app {
namespace {

// The choice of a list: its first service, and all of them when there are more.
ServiceHostChoice ListChoice(const std::vector<std::string>& listed) {
    ServiceHostChoice choice(listed.front());
    if (listed.size() > 1) choice.services = listed;
    return choice;
}

struct ServiceHostMemory {
    std::string lastRead;          // the service read last in this run, if any
    std::string lastPin;           // and the pin read with it
    std::vector<std::string> lastList;  // the list read last, when it held a usable line
    bool valueFailureShown = false;  // the value's own failure has been reported
};

}  // namespace

std::optional<platform::Sha256Digest> PinFor(const ServiceHostChoice& service) {
    if (!IsSecureService(service.host)) return std::nullopt;
    return ParseCertificatePin(service.certificatePin, service.pinValueName);
}

ServiceHostSource ServiceHostFrom(std::optional<SettingsLocation> settings, std::string builtIn,
                                  std::string_view valueName, const char* pinValueName) {
    const std::string_view listValueName = valueName == kServiceHost6Value ? kServiceHosts6Value : kServiceHostsValue;
    auto memory = std::make_shared<ServiceHostMemory>();
    return [settings = std::move(settings), builtIn = std::move(builtIn), name = std::string(valueName),
            pinValueName, listName = std::string(listValueName), memory]() -> ServiceHostChoice {
        const auto withPin = [&](ServiceHostChoice choice, std::string pin) {
            choice.certificatePin = std::move(pin);
            choice.pinValueName = pinValueName;
            return choice;
        };
        if (!settings) return withPin(builtIn, "");
        // The last service read comes with the pin read with it.
        const auto fallback = [&](std::exception_ptr failure = nullptr) {
            if (!memory->lastList.empty()) return withPin(ListChoice(memory->lastList), "");
            if (memory->lastRead.empty()) return withPin(ServiceHostChoice(builtIn, std::move(failure)), "");
            return withPin(ServiceHostChoice(memory->lastRead, std::move(failure)), memory->lastPin);
        };
        try {
            const settings::SettingsStore store(settings->file, settings->applicationKey);
            std::vector<std::string> listed = ListedServices(store, listName);
            if (!listed.empty()) {
                memory->lastList = std::move(listed);
                return withPin(ListChoice(memory->lastList), "");
            }
            memory->lastList.clear();
            const std::string host = store.ReadString("", name, "");
            // Not remembered before both are read: a pin of the wrong type
            // leaves the last pair in place.
            std::string pin = store.ReadString("", pinValueName, "");
            memory->lastRead = host;
            memory->lastPin = pin;
            memory->valueFailureShown = false;
            return Trim(host).empty() ? withPin(builtIn, "") : withPin(host, std::move(pin));
        } catch (const settings::ESettingsFileDamaged&) {
            return fallback();
        } catch (const settings::ESettingsFileUnreadable&) {
            return fallback();
        } catch (const settings::ERegistryException&) {
            if (memory->valueFailureShown) return fallback();
            memory->valueFailureShown = true;
            return fallback(std::current_exception());
        }
    };
}

}  // namespace tovrin::app
