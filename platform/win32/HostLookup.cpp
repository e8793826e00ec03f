#include "platform/HostLookup.h"

#include <winsock2.h>

#include <cstring>
#include <string>

#include "platform/win32/Winsock.h"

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
        return {0, WSANO_DATA};
    }
    std::uint32_t address = 0;
    // Copied byte for byte, so the address stays in network order.
    std::memcpy(&address, answer->h_addr_list[0], sizeof address);
    return {address, 0};
}

}  // namespace tovrin::platform
