#pragma once
// The socket address of the peer to connect to, for either family. POSIX and
// Windows Sockets name the fields of sockaddr_in and sockaddr_in6 alike, so
// each port fills its own types by this one rule.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ByteOrder.h"
#include "net/transport/IpAddress.h"

namespace tovrin::platform {

// Room for the socket address of either family.
template <class SockaddrIn, class SockaddrIn6>
union PeerName {
    SockaddrIn v4;
    SockaddrIn6 v6;
};

// Fills `peer` with `address` and `port` (kInet and kInet6 are the port's
// AF_INET and AF_INET6) and gives the length of the part in use.
template <int kInet, int kInet6, class SockaddrIn, class SockaddrIn6>
[[nodiscard]] std::size_t FillPeerName(PeerName<SockaddrIn, SockaddrIn6>& peer, const IpAddress& address,
                                       std::uint16_t port) noexcept {
    if (address.family == AddressFamily::IPv6) {
        peer.v6.sin6_family = kInet6;
        std::memcpy(&peer.v6.sin6_addr, address.ipv6.data(), address.ipv6.size());
        peer.v6.sin6_port = PortToNetwork(port);
        return sizeof peer.v6;
    }
    peer.v4.sin_family = kInet;
    peer.v4.sin_addr.s_addr = address.ipv4;
    peer.v4.sin_port = PortToNetwork(port);
    return sizeof peer.v4;
}

}  // namespace tovrin::platform
