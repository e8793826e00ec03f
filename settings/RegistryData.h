#pragma once
// The registry's values as the program keeps them on every port: each
// value's type with Windows' numbers and its data as Windows holds it, and
// what a key path and a value name may be. The settings file's text form of
// them is the Linux store's (settings/posix/RegistryDocument.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::settings {

// The largest settings file we read. A larger one counts as damaged: whatever
// a hostile or runaway file holds, reading it never takes more memory than a
// small multiple of this.
inline constexpr std::size_t kLargestSettingsFile = std::size_t{1} << 20;

inline constexpr std::string_view kRegistryFileHeader = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view kCurrentUserRoot = "HKEY_CURRENT_USER";

// Value types keep Windows' numbers, so any type survives a trip through the
// file, those we never use included.
enum class RegistryType : std::uint32_t {
    None = 0,
    String = 1,        // REG_SZ
    ExpandString = 2,  // REG_EXPAND_SZ
    Binary = 3,        // REG_BINARY
    Dword = 4,         // REG_DWORD, little-endian
    MultiString = 7,   // REG_MULTI_SZ
    Qword = 11,        // REG_QWORD
};

// A value's data exactly as Windows holds it: REG_SZ and REG_EXPAND_SZ as
// UTF-16LE with their terminating NUL, a REG_DWORD as four little-endian bytes.
struct RegistryData {
    RegistryType type = RegistryType::String;
    std::string bytes;

    friend bool operator==(const RegistryData&, const RegistryData&) = default;
};

[[nodiscard]] RegistryData DwordData(std::uint32_t value);

// What a key path and a value name must be for the file to hold them: a path
// is a root key and then names, separated by single backslashes, none empty;
// no name may contain NUL, CR or LF. Both are taken as UTF-8.
[[nodiscard]] bool IsValidKeyPath(std::string_view path) noexcept;
[[nodiscard]] bool IsValidValueName(std::string_view name) noexcept;

}  // namespace tovrin::settings
