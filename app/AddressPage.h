#pragma once
// The page of the address service whose body is this computer's public
// address. The HTTP client knows nothing of it: it fetches the URL it is given.
#include <string>
#include <string_view>
#include <variant>

#include "app/AddressServiceUrl.h"
#include "base/Exception.h"
#include "base/TextTrim.h"

namespace tovrin::app {

// A configured service that cannot be asked (AddressServiceUrl.h).
TOVRIN_EXCEPTION_CLASS(ENotAnAddressService, Exception);

// A service written "https://..." is asked over TLS.
inline constexpr std::string_view kSecureServicePrefix = "https://";

[[nodiscard]] inline bool IsSecureService(std::string_view service) noexcept {
    return StartsWithIgnoringCase(Trim(service), kSecureServicePrefix);
}

// The address page on `service`, in any form AddressServiceUrl.h reads.
// Raises ENotAnAddressService for a value that is none, naming `valueName`.
[[nodiscard]] inline std::string AddressPageUrl(std::string_view service, std::string_view valueName = "ServiceHost") {
    auto reading = ReadAddressService(service);
    if (auto* refused = std::get_if<NotAnAddressService>(&reading)) {
        throw ENotAnAddressService(NotAnAddressServiceMessage(valueName, service, refused->reason));
    }
    return std::move(std::get<AddressServiceUrl>(reading).url);
}

}  // namespace tovrin::app
