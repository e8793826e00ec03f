#pragma once
// Whole numbers as text, padded with zeros to a least number of digits and
// never cut. Made here rather than with the printf family, whose
// floating-point formatting the Windows program would otherwise carry for a
// handful of integers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin::platform {

namespace detail {
inline std::string Digits(std::uint64_t value, unsigned base, std::size_t leastDigits) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    char reversed[64];
    std::size_t count = 0;
    do {
        reversed[count++] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    std::string text(leastDigits > count ? leastDigits - count : 0, '0');
    while (count > 0) text += reversed[--count];
    return text;
}
}  // namespace detail

// "7", "07", "255"
[[nodiscard]] inline std::string DecimalText(std::uint64_t value, std::size_t leastDigits = 1) {
    return detail::Digits(value, 10, leastDigits);
}

// Upper-case digits, no prefix: "1B", "0009", "10FFFF"
[[nodiscard]] inline std::string UpperHexText(std::uint64_t value, std::size_t leastDigits = 1) {
    return detail::Digits(value, 16, leastDigits);
}

}  // namespace tovrin::platform
