#pragma once
// A host that is an address already, and needs no resolver.
#include <cstdint>
#include <optional>
#include <string_view>

#include "net/transport/IpAddress.h"

namespace tovrin::platform {

// "LOCALHOST" in any case is 127.0.0.1 and four dot-separated decimal fields of
// 0 to 255 are already an address (network byte order); neither asks the resolver.
[[nodiscard]] std::optional<std::uint32_t> LiteralAddress(std::string_view host) noexcept;

// The same for IPv6: "LOCALHOST" in any case is ::1, and an IPv6 address in
// the text forms of RFC 4291 section 2.2, bare ("2001:db8::1") or in the
// brackets a URL writes it in ("[2001:db8::1]"), is already an address. No
// zone ("%eth0"): a service on the internet needs none.
[[nodiscard]] std::optional<IpAddress::IPv6Bytes> LiteralIPv6Address(std::string_view host) noexcept;

}  // namespace tovrin::platform
