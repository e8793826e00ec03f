#include "settings/RegistryData.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/TextTrim.h"

namespace tovrin::settings {
namespace {

constexpr std::string_view kRootKeys[] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG",
};

bool HasLineBreakOrNul(std::string_view text) noexcept {
    // A loop, not find_first_of, which searches its set once for every byte.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

}  // namespace

RegistryData DwordData(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return RegistryData{RegistryType::Dword, std::move(bytes)};
}

bool IsValidKeyPath(std::string_view path) noexcept {
    const std::string_view root = path.substr(0, path.find('\\'));
    if (std::none_of(std::begin(kRootKeys), std::end(kRootKeys),
                     [&](std::string_view known) { return EqualsIgnoringCase(root, known); })) {
        return false;
    }
    if (path.ends_with('\\')) return false;
    // One pass: every settings file has thousands of keys to check.
    char previous = '\0';
    for (const char c : path) {
        if (c == '\0' || c == '\r' || c == '\n' || (c == '\\' && previous == '\\')) return false;
        previous = c;
    }
    return true;
}

bool IsValidValueName(std::string_view name) noexcept { return !HasLineBreakOrNul(name); }

}  // namespace tovrin::settings
