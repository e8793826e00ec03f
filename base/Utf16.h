#pragma once
// UTF-16 code units and surrogate pairs, for the text that the settings file
// keeps in little-endian UTF-16.
#include <cstddef>
#include <string_view>

namespace tovrin {

inline constexpr char32_t kFirstHighSurrogate = 0xD800;
inline constexpr char32_t kFirstLowSurrogate = 0xDC00;
inline constexpr char32_t kLastSurrogate = 0xDFFF;
// The first character that takes a surrogate pair.
inline constexpr char32_t kFirstSupplementaryCharacter = 0x10000;
// Each surrogate carries ten bits of the character above kFirstSupplementaryCharacter.
inline constexpr unsigned kSurrogatePayloadBits = 10;
inline constexpr char32_t kSurrogatePayloadMask = 0x3FF;

[[nodiscard]] constexpr bool IsHighSurrogate(char32_t unit) noexcept {
    return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
}

[[nodiscard]] constexpr bool IsLowSurrogate(char32_t unit) noexcept {
    return unit >= kFirstLowSurrogate && unit <= kLastSurrogate;
}

// The character that a high and a low surrogate stand for together.
[[nodiscard]] constexpr char32_t CombineSurrogates(char32_t high, char32_t low) noexcept {
    return kFirstSupplementaryCharacter + ((high - kFirstHighSurrogate) << kSurrogatePayloadBits) +
           (low - kFirstLowSurrogate);
}

// The surrogates of a character from kFirstSupplementaryCharacter on.
[[nodiscard]] constexpr char32_t HighSurrogateOf(char32_t c) noexcept {
    return kFirstHighSurrogate + ((c - kFirstSupplementaryCharacter) >> kSurrogatePayloadBits);
}
[[nodiscard]] constexpr char32_t LowSurrogateOf(char32_t c) noexcept {
    return kFirstLowSurrogate + ((c - kFirstSupplementaryCharacter) & kSurrogatePayloadMask);
}

// The little-endian code unit at `offset`; two bytes must be there.
[[nodiscard]] constexpr char32_t Utf16LeUnitAt(std::string_view bytes, std::size_t offset) noexcept {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[offset])) |
           (static_cast<char32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8);
}

}  // namespace tovrin
