/*
 * Resolves a host to one IPv4 or IPv6 address. Literal addresses are answered directly, and other
 * names go to a blocking getaddrinfo call. A result carries error 0 on success, or a zero address
 * with a Windows Sockets number on failure.
 */
#include "net/transport/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "net/transport/posix/ErrnoToWinsock.h"

namespace tovrin::platform {

LookupResult LookupHost(std::string_view host) {
    if (const auto literal = LiteralAddress(host)) return {*literal, 0};
    addrinfo hints{};
    // Restricting the family is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    // getaddrinfo needs a terminated string, which a string_view does not promise.
    const std::string name(host);
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &answer);
    if (result != 0) return {0, WinsockErrorFromResolver(result, errno)};
    // Only the first address is ever tried.
    const auto* first = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
    // Copied out before the list is freed, still in network byte order.
    const LookupResult found{first->sin_addr.s_addr, 0};
    ::freeaddrinfo(answer);
    return found;
}

AddressLookup LookupAddress(std::string_view host, AddressFamily family) {
    if (family == AddressFamily::IPv4) {
        const LookupResult found = LookupHost(host);
        // On failure the address is zero, so the error has to be checked first.
        return {IpAddress::V4(found.address), found.error};
    }
    if (const auto literal = LiteralIPv6Address(host)) return {IpAddress::V6(*literal), 0};
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    const std::string name(host);
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &answer);
    if (result != 0) return {IpAddress::V6({}), WinsockErrorFromResolver(result, errno)};
    // Only the first address is ever tried.
    IpAddress::IPv6Bytes bytes{};
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(answer->ai_addr)->sin6_addr, bytes.size());
    ::freeaddrinfo(answer);
    return {IpAddress::V6(bytes), 0};
}

}  // namespace tovrin::platform
