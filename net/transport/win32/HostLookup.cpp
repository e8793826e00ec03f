/*
 * Resolves a host name to one IPv4 or IPv6 address with blocking Winsock calls. A literal address
 * is answered first, without the library; for other names Winsock must already be started. IPv4
 * goes through gethostbyname and IPv6 through getaddrinfo, and a failure comes back as a Windows
 * Sockets error number beside a zero address.
 */
#include "net/transport/HostLookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <string>

#include "net/transport/win32/Winsock.h"

namespace tovrin::platform {

LookupResult LookupHost(std::string_view host) {
    if (const auto literal = LiteralAddress(host)) return {*literal, 0};
    // The socket that asks has started the library; a lookup before it cannot be made.
    if (!winsock::Started()) return {0, winsock::kNotInitialised};
    const std::string name(host);
    const hostent* answer = winsock::Api().gethostbyname(name.c_str());
    if (answer == nullptr) return {0, winsock::LastError()};
    // Only the first address is ever tried.
    if (answer->h_addrtype != AF_INET || answer->h_length != 4 || answer->h_addr_list[0] == nullptr) {
        // The call itself succeeded, so there is no last error to pass on; the number is chosen
        // here.
        return {0, WSANO_DATA};
    }
    std::uint32_t address = 0;
    // Copied as they stand, the four bytes stay in network order.
    std::memcpy(&address, answer->h_addr_list[0], sizeof address);
    return {address, 0};
}

AddressLookup LookupAddress(std::string_view host, AddressFamily family) {
    if (family == AddressFamily::IPv4) {
        const LookupResult found = LookupHost(host);
        return {IpAddress::V4(found.address), found.error};
    }
    if (const auto literal = LiteralIPv6Address(host)) return {IpAddress::V6(*literal), 0};
    if (!winsock::Started()) return {IpAddress::V6({}), winsock::kNotInitialised};
    // A null pointer means the function is not there to call; IPv4 lookups do not need it.
    if (winsock::Api().getaddrinfo == nullptr) return {IpAddress::V6({}), WSAEAFNOSUPPORT};
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    const std::string name(host);
    // getaddrinfo gives a Windows Sockets number itself.
    if (const int result = winsock::Api().getaddrinfo(name.c_str(), nullptr, &hints, &answer)) {
        return {IpAddress::V6({}), result};
    }
    // Only the first address is ever tried.
    IpAddress::IPv6Bytes bytes{};
    if (answer == nullptr || answer->ai_family != AF_INET6 || answer->ai_addr == nullptr) {
        // The list is the caller's to free, here and after the copy below, which reads from it.
        if (answer != nullptr) winsock::Api().freeaddrinfo(answer);
        return {IpAddress::V6({}), WSANO_DATA};
    }
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(answer->ai_addr)->sin6_addr, bytes.size());
    winsock::Api().freeaddrinfo(answer);
    return {IpAddress::V6(bytes), 0};
}

}  // namespace tovrin::platform
