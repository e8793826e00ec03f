#pragma once
// How the program's 8-bit text meets the Unicode of the settings file.
//
// The program treats every string as bytes, one character per byte. We read
// those bytes as Latin-1 (ISO 8859-1): byte b is the character U+00bb. So the
// program's names and values map one to one onto the first 256 characters of
// Unicode, which the file holds as UTF-8 (names) and which string data holds
// as UTF-16LE, as Windows keeps REG_SZ and REG_EXPAND_SZ data. Going back, a
// character above U+00FF has no byte of its own and reaches the program as
// kUnrepresentable ('?'), one '?' per character, also for a surrogate pair.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::settings {

inline constexpr char kUnrepresentable = '?';

// UTF-8 building blocks. DecodeUtf8At accepts only the shortest form of a
// character, no surrogates and nothing beyond U+10FFFF; on success it moves
// `offset` past the character.
void AppendUtf8(std::string& out, char32_t character);
[[nodiscard]] std::optional<char32_t> DecodeUtf8At(std::string_view text, std::size_t& offset) noexcept;
[[nodiscard]] bool IsValidUtf8(std::string_view text) noexcept;

// Program text <-> file text. Utf8ToLatin1 expects valid UTF-8; a byte that
// is not part of a valid sequence also becomes '?'.
[[nodiscard]] std::string Latin1ToUtf8(std::string_view latin1);
[[nodiscard]] std::string Utf8ToLatin1(std::string_view utf8);

// File text <-> UTF-16LE bytes, without any terminating NUL. Utf16LeToUtf8
// fails on an odd number of bytes or a surrogate without its partner.
[[nodiscard]] std::string Utf8ToUtf16Le(std::string_view utf8);
[[nodiscard]] std::optional<std::string> Utf16LeToUtf8(std::string_view bytes);

// Program text <-> REG_SZ data: UTF-16LE with the terminating NUL that Windows
// stores. Reading takes the text up to the first NUL (or the end, when there
// is none) and fails only when it runs into half a character at the end.
[[nodiscard]] std::string Latin1ToRegistryString(std::string_view latin1);
[[nodiscard]] std::optional<std::string> RegistryStringToLatin1(std::string_view bytes);

}  // namespace tovrin::settings
