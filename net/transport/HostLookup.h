#pragma once
// Turns the service's host name into one IPv4 or IPv6 address.
#include <cstdint>
#include <string_view>

#include "net/transport/LiteralAddress.h"

namespace tovrin::platform {

struct LookupResult {
    std::uint32_t address = 0;  // network byte order
    int error = 0;              // Windows Sockets number when the lookup failed
};

// LiteralAddress, or else the system resolver's first IPv4 address.
[[nodiscard]] LookupResult LookupHost(std::string_view host);

struct AddressLookup {
    IpAddress address;
    int error = 0;  // Windows Sockets number when the lookup failed
};

// An address of `family`: for IPv4 as LookupHost finds it; for IPv6
// LiteralIPv6Address, or else the system resolver's first IPv6 address.
[[nodiscard]] AddressLookup LookupAddress(std::string_view host, AddressFamily family);

}  // namespace tovrin::platform
