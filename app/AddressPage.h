#pragma once
// The page of the address service whose body is this computer's public
// address. The HTTP client knows nothing of it: it fetches the URL it is given.
#include <string>
#include <string_view>

namespace tovrin::app {

inline constexpr std::string_view kAddressPagePath = "/ip.php3";

// The address page on `service`, which is "host" or "host:port".
[[nodiscard]] inline std::string AddressPageUrl(std::string_view service) {
    std::string url = "http://";
    url += service;
    url += kAddressPagePath;
    return url;
}

}  // namespace tovrin::app
