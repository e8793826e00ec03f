#pragma once
// The page of the address service whose body is this computer's public
// address. The HTTP client knows nothing of it: it fetches the URL it is given.
#include <string>
#include <string_view>

#include "base/TextTrim.h"

namespace tovrin::app {

inline constexpr std::string_view kAddressPagePath = "/ip.php3";

// A service written "https://host[:port]" is asked over TLS.
inline constexpr std::string_view kSecureServicePrefix = "https://";

[[nodiscard]] inline bool IsSecureService(std::string_view service) noexcept {
    return StartsWithIgnoringCase(service, kSecureServicePrefix);
}

// The address page on `service`, which is "host", "host:port" or either
// after "https://".
[[nodiscard]] inline std::string AddressPageUrl(std::string_view service) {
    const bool secure = IsSecureService(service);
    if (secure) service.remove_prefix(kSecureServicePrefix.size());
    std::string url = secure ? "https://" : "http://";
    url += service;
    url += kAddressPagePath;
    return url;
}

}  // namespace tovrin::app
