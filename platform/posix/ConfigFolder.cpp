#include "platform/posix/ConfigFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace tovrin::platform {
namespace {

// Room for the strings of one account entry, far above what they take.
constexpr std::size_t kAccountEntryBytes = 4096;

}  // namespace

std::optional<std::filesystem::path> ConfigFolderFrom(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::filesystem::path(xdgConfigHome);
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        if (home[0] != '/') return std::nullopt;
        return std::filesystem::path(home);
    }
    std::array<char, kAccountEntryBytes> buffer{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ConfigFolder() {
    const auto home = HomeFolder();
    return ConfigFolderFrom(std::getenv("XDG_CONFIG_HOME"), home ? home->c_str() : nullptr);
}

}  // namespace tovrin::platform
