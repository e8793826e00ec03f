#pragma once
// Whether a text is an IP address as address services write one: dotted IPv4
// ("198.51.100.23") or IPv6 in the text forms of RFC 4291 section 2.2
// ("2001:db8::1", "::ffff:192.0.2.1"), with blanks around it allowed.
#include <string_view>

namespace tovrin::platform {

// True for one IPv4 or IPv6 address, alone but for spaces, tabs and line
// breaks before and after it. An IPv4 field has one to three digits; an IPv6
// address has no zone ("%eth0") and no brackets, since a public address
// needs neither.
[[nodiscard]] bool IsIpAddressText(std::string_view text) noexcept;

}  // namespace tovrin::platform
