#pragma once
// Dotted IPv4 text, "192.168.0.1": four fields separated by ".", each a
// decimal number from 0 to 255, and nothing else.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin::platform {

// How many digits a field may have. The host lookup takes any number, leading
// zeros included ("010.0.0.1" is used without a lookup); a cookie's host
// counts as an address only with one to three digits per field.
enum class DottedFieldDigits { Any, OneToThree };

// The address in host byte order, or nothing when the text is not dotted IPv4
// under the given rule.
[[nodiscard]] std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text,
                                                           DottedFieldDigits digits) noexcept;

}  // namespace tovrin::platform
