/*
 * Resolves a host to one IPv4 address in network byte order, asking getaddrinfo, which may block,
 * only when the text is not itself an address.
 */
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "platform/TextTrim.h"
#include "platform/WinsockErrors.h"

namespace tovrin::platform {

std::optional<std::uint32_t> LiteralAddress(std::string_view host) noexcept {
    if (EqualsIgnoringCase(host, "localhost")) return htonl(INADDR_LOOPBACK);
    std::uint32_t address = 0;
    int fields = 0;
    std::size_t i = 0;
    while (fields < 4) {
        std::uint32_t field = 0;
        std::size_t digits = 0;
        while (i < host.size() && host[i] >= '0' && host[i] <= '9') {
            field = field * 10 + static_cast<std::uint32_t>(host[i] - '0');
            if (field > 255) return std::nullopt;
            ++i;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        address = (address << 8) | field;
        ++fields;
        if (fields < 4) {
            if (i >= host.size() || host[i] != '.') return std::nullopt;
            ++i;
        }
    }
    if (i != host.size()) return std::nullopt;
    return htonl(address);
}

LookupResult LookupHost(std::string_view host) {
    if (const auto literal = LiteralAddress(host)) return {*literal, 0};
    addrinfo hints{};
    // Restricting the answer to AF_INET is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    // getaddrinfo needs a terminated string, which a string_view does not promise.
    const std::string name(host);
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &answer);
    // errno has meaning only for EAI_SYSTEM, and a later call could overwrite it.
    if (result != 0) return {0, WinsockErrorFromResolver(result, errno)};
    // Only the first address is ever tried.
    const auto* first = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
    // Copied out before freeaddrinfo releases the list that first points into.
    const LookupResult found{first->sin_addr.s_addr, 0};
    ::freeaddrinfo(answer);
    return found;
}

}  // namespace tovrin::platform
