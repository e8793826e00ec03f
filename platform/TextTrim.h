#pragma once
// Trimming as the HTTP and settings code expect it: every character of code 32
// or below counts as white space, so control characters go along with blanks.
#include <string_view>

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

[[nodiscard]] constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Most bytes compared are equal as they stand: those skip the lowering.
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

[[nodiscard]] constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tovrin
