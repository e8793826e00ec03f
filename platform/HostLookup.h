#pragma once
// Turns the service's host name into one IPv4 address.
#include <cstdint>
#include <string_view>

#include "platform/LiteralAddress.h"

namespace tovrin::platform {

struct LookupResult {
    std::uint32_t address = 0;  // network byte order
    int error = 0;              // Windows Sockets number when the lookup failed
};

// LiteralAddress, or else the system resolver's first IPv4 address.
[[nodiscard]] LookupResult LookupHost(std::string_view host);

}  // namespace tovrin::platform
