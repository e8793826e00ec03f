#pragma once
// Where a new address is, asked of the location service (LocationService, a
// URL that answers JSON) by a client of its own, on the window's thread: one
// fetch per new address, never more. Its failures never open a box: they
// come back as the reason the location is unknown.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/LocationAnswer.h"
#include "app/SettingsLocation.h"
#include "net/FetchLimits.h"

namespace tovrin::app {

// The service the program asks when LocationService is absent or empty.
inline constexpr std::string_view kDefaultLocationService = "https://ipinfo.io/json";
// Stands in the service's URL for the address to be located; without it,
// the service tells of the address that asks.
inline constexpr std::string_view kLocationAddressPlaceholder = "{address}";

// The URL to fetch for `address` (an IP address text): `service` with each
// placeholder replaced by it. Unknown for a service that is not an http:// or
// https:// URL.
[[nodiscard]] std::variant<std::string, LocationUnknown> LocationUrlFor(std::string_view service,
                                                                        std::string_view address);

// The service `settings` name in LocationService, `builtIn` without one (no
// file, no value, an empty one). Unknown for a value that is not a string.
[[nodiscard]] std::variant<std::string, LocationUnknown> LocationServiceIn(
    const std::optional<SettingsLocation>& settings, std::string_view builtIn);

class LocationLookup {
public:
    // Each fetch ends this long after it began, its connect included: it
    // holds the window a few seconds at most. No more than an answer may
    // hold is read.
    static constexpr net::FetchLimits kLimits{.silence = std::chrono::milliseconds(5000),
                                              .reply = std::chrono::milliseconds(8000),
                                              .whole = std::chrono::milliseconds(8000),
                                              .body = kLocationAnswerBytes};

    // With `useSystemProxy`, through the proxy the system names, as the address fetches.
    explicit LocationLookup(bool useSystemProxy = false) noexcept : useSystemProxy_(useSystemProxy) {}

    // One fetch of `service` for `address`, on a connection of its own that
    // ends with it, then its answer read. Anything that goes wrong is the
    // reason the location is unknown.
    [[nodiscard]] LocationReading Locate(std::string_view service, std::string_view address) const noexcept;
    // From the next fetch on.
    void SetUsesSystemProxy(bool on) noexcept { useSystemProxy_ = on; }

private:
    bool useSystemProxy_;
};

}  // namespace tovrin::app
