/*
 * Picks the configuration folder from two environment values, asking the account database for a
 * home folder when HOME is missing or empty. The path is only put together, not created or checked
 * on disk.
 */
#include "platform/posix/ConfigFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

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

std::optional<std::filesystem::path> ConfigFolder() {
    const char* home = std::getenv("HOME");
    std::string accountHome;
    // A relative HOME does not start the account lookup; ConfigFolderFrom passes over it.
    if (home == nullptr || home[0] == '\0') {
        std::array<char, kAccountEntryBytes> buffer{};
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            // The entry's strings lie in `buffer`, which ends with this block, so the path is
            // copied before `home` points at it.
            accountHome = found->pw_dir;
            home = accountHome.c_str();
        }
    }
    return ConfigFolderFrom(std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace tovrin::platform
