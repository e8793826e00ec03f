#pragma once
// An address to connect to: IPv4 or IPv6, as the caller chose the family.
#include <array>
#include <cstdint>
#include <cstring>

namespace tovrin::platform {

enum class AddressFamily { IPv4, IPv6 };

struct IpAddress {
    // The IPv6 address's 16 bytes, network order.
    using IPv6Bytes = std::array<std::uint8_t, 16>;

    AddressFamily family = AddressFamily::IPv4;
    std::uint32_t ipv4 = 0;  // network byte order, for IPv4
    IPv6Bytes ipv6{};        // for IPv6

    [[nodiscard]] static IpAddress V4(std::uint32_t networkOrder) noexcept {
        return IpAddress{AddressFamily::IPv4, networkOrder, {}};
    }
    [[nodiscard]] static IpAddress V6(const IPv6Bytes& bytes) noexcept {
        return IpAddress{AddressFamily::IPv6, 0, bytes};
    }
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

}  // namespace tovrin::platform
