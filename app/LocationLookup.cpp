/*
 * Turns a configured service and an address into one fetch and a reading of its answer. The
 * service text comes from the settings or from a built-in default, the address is put into it, the
 * URL is checked, and only then is a connection made and the reply handed to ReadLocationAnswer.
 * Each step returns either its result or a LocationUnknown with the reason, so a caller stops at
 * the first failure and passes that reason on.
 */
#include "app/LocationLookup.h"

#include <exception>
#include <utility>

#include "app/AddressPage.h"
#include "app/ErrorDisplay.h"
#include "app/ServiceHost.h"
#include "app/StaleMark.h"
#include "app/SystemProxyUse.h"
#include "base/TextTrim.h"
#include "net/IdExceptions.h"
#include "net/IdHTTP.h"
#include "net/transport/Transport.h"
#include "settings/RegistryException.h"
#include "settings/SettingsStore.h"

namespace tovrin::app {

std::variant<std::string, LocationUnknown> LocationUrlFor(std::string_view service, std::string_view address) {
    service = Trim(service);
    if (!StartsWithIgnoringCase(service, "http://") && !StartsWithIgnoringCase(service, kSecureServicePrefix)) {
        return LocationUnknown{"LocationService is not an http:// or https:// URL"};
    }
    std::string url;
    for (std::size_t at = service.find(kLocationAddressPlaceholder); at != std::string_view::npos;
         at = service.find(kLocationAddressPlaceholder)) {
        url.append(service.substr(0, at)).append(address);
        service.remove_prefix(at + kLocationAddressPlaceholder.size());
    }
    url.append(service);
    // The rest of the checks are those of an address service's URL.
    auto reading = ReadAddressService(url);
    if (auto* refused = std::get_if<NotAnAddressService>(&reading)) {
        return LocationUnknown{"LocationService is no URL to ask: " + refused->reason};
    }
    return std::move(std::get<AddressServiceUrl>(reading).url);
}

std::variant<std::string, LocationUnknown> LocationServiceIn(const std::optional<SettingsLocation>& settings,
                                                             std::string_view builtIn) {
    std::string service;
    if (settings) {
        // The two empty handlers leave the service empty, so a damaged or unreadable file leads to
        // the built-in service below.
        try {
            service = settings::SettingsStore(settings->file, settings->applicationKey)
                          .ReadString("", kLocationServiceValue, "");
        } catch (const settings::ESettingsFileDamaged&) {
        } catch (const settings::ESettingsFileUnreadable&) {
        } catch (const settings::ERegistryException&) {
            return LocationUnknown{"LocationService is not a string value"};
        }
    }
    // Blanks alone count as no value. The text is returned untrimmed, as LocationUrlFor trims it.
    if (Trim(service).empty()) service = builtIn;
    if (Trim(service).empty()) return LocationUnknown{"no LocationService is named"};
    return service;
}

LocationReading LocationLookup::Locate(std::string_view service, std::string_view address) const noexcept {
    try {
        auto url = LocationUrlFor(service, address);
        if (auto* unknown = std::get_if<LocationUnknown>(&url)) return std::move(*unknown);
        std::string body;
        try {
            net::TIdHTTP http(platform::TcpTransportFactory(), platform::AddressFamily::IPv4, kLimits);
            http.ThroughProxy(ProxyForFetch(useSystemProxy_, std::get<std::string>(url)));
            body = http.Get(std::get<std::string>(url));
        } catch (const net::EIdReplyTooLarge&) {
            // Has to stand before the catch-all, which would otherwise give another reason than
            // ReadLocationAnswer does for the same excess.
            return LocationUnknown{std::string(kAnswerTooLarge)};
        } catch (...) {
            const auto boxText = ErrorBoxTextOf(std::current_exception());
            return LocationUnknown{boxText ? OnOneLine(*boxText) : "the lookup was cut short"};
        }
        return ReadLocationAnswer(body);
    } catch (...) {
        // Not even the reason could be made (no memory).
        return LocationUnknown{};
    }
}

}  // namespace tovrin::app
