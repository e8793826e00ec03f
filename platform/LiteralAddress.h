#pragma once
// A host that is an IPv4 address already, and needs no resolver.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin::platform {

// "LOCALHOST" in any case is 127.0.0.1 and four dot-separated decimal fields of
// 0 to 255 are already an address (network byte order); neither asks the resolver.
[[nodiscard]] std::optional<std::uint32_t> LiteralAddress(std::string_view host) noexcept;

}  // namespace tovrin::platform
