#pragma once
// The one whole-number parse of the program: the period box, status codes,
// "Content-Length" and stored settings all read numbers this way.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// Parses a 32-bit signed integer: leading blanks (code 32 only), one optional
// sign, then decimal digits or a hexadecimal form introduced by "$", "x", "X"
// or "0x"/"0X". Anything else anywhere, or an overflow, fails.
[[nodiscard]] std::optional<std::int32_t> ParseWholeNumber(std::string_view text) noexcept;

// ParseWholeNumber with the caller's value for a failed parse.
[[nodiscard]] std::int32_t WholeNumberOr(std::string_view text, std::int32_t fallback) noexcept;

// ParseWholeNumber that raises EConvertError "'%s' is not a valid integer value".
[[nodiscard]] std::int32_t WholeNumberOrThrow(std::string_view text);

[[nodiscard]] std::string NotAValidIntegerMessage(std::string_view text);

}  // namespace tovrin
