/*
 * Turns a host name into one IPv4 address, or a Winsock error code when the resolver fails; a
 * literal address skips the resolver.
 */
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "platform/posix/ErrnoToWinsock.h"

namespace tovrin::platform {

LookupResult LookupHost(std::string_view host) {
    if (const auto literal = LiteralAddress(host)) return {*literal, 0};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    // getaddrinfo needs a terminated string, which a string_view does not promise.
    const std::string name(host);
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &answer);
    if (result != 0) return {0, WinsockErrorFromResolver(result, errno)};
    // Only the first address is ever tried.
    const auto* first = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
    // Copied before the list is freed; s_addr is in network byte order.
    const LookupResult found{first->sin_addr.s_addr, 0};
    ::freeaddrinfo(answer);
    return found;
}

}  // namespace tovrin::platform
