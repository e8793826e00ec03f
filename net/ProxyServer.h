#pragma once
// An HTTP proxy the exchange goes through: a host and a port.
#include <cstdint>
#include <string>

namespace tovrin::net {

struct ProxyServer {
    std::string host;  // a name, a dotted address, or an IPv6 literal in brackets
    std::uint16_t port = 0;

    // "host:port", as the failures name the proxy.
    [[nodiscard]] std::string Name() const { return host + ":" + std::to_string(port); }
    friend bool operator==(const ProxyServer&, const ProxyServer&) = default;
};

}  // namespace tovrin::net
