#pragma once
// Turns the service's host name into one IPv4 address.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin::platform {

struct LookupResult {
    std::uint32_t address = 0;  // network byte order
    int error = 0;              // Windows Sockets number when the lookup failed
};

// "LOCALHOST" in any case is 127.0.0.1 and four dot-separated decimal fields of
// 0 to 255 are already an address; neither asks the resolver.
[[nodiscard]] std::optional<std::uint32_t> LiteralAddress(std::string_view host) noexcept;

// LiteralAddress, or else the system resolver's first IPv4 address.
[[nodiscard]] LookupResult LookupHost(std::string_view host);

}  // namespace tovrin::platform
