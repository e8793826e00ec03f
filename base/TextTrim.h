#pragma once
// Trimming as the HTTP and settings code expect it: every character of code 32
// or below counts as white space, so control characters go along with blanks.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace tovrin {

[[nodiscard]] constexpr bool IsBlankOrControl(char c) noexcept {
    return static_cast<unsigned char>(c) <= 32;
}

[[nodiscard]] constexpr std::string_view Trim(std::string_view text) noexcept {
    while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
    return text;
}

[[nodiscard]] constexpr char AsciiLower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

namespace text_detail {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// AsciiLower on eight bytes at once: a byte below 128 whose low seven bits lie
// in 'A'..'Z' gains the 0x20 bit, and no sum carries into the next byte.
[[nodiscard]] constexpr std::uint64_t AsciiLowerBlock(std::uint64_t block) noexcept {
    const std::uint64_t low7 = block & (0x7F * kEveryByte);
    const std::uint64_t pastZ = low7 + (0x7F - 'Z') * kEveryByte;
    const std::uint64_t fromA = low7 + (0x80 - 'A') * kEveryByte;
    const std::uint64_t upper = fromA & ~pastZ & ~block & (0x80 * kEveryByte);
    return block | (upper >> 2);
}

}  // namespace text_detail

[[nodiscard]] constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    // Header names, cookie attributes and settings keys are compared this way
    // thousands of times a reply or a file: eight bytes a step where possible.
    if (!std::is_constant_evaluated()) {
        for (; i + sizeof(std::uint64_t) <= a.size(); i += sizeof(std::uint64_t)) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a.data() + i, sizeof x);
            std::memcpy(&y, b.data() + i, sizeof y);
            if (x != y && text_detail::AsciiLowerBlock(x) != text_detail::AsciiLowerBlock(y)) return false;
        }
    }
    for (; i < a.size(); ++i) {
        // Most bytes compared are equal as they stand: those skip the lowering.
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

[[nodiscard]] constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tovrin
