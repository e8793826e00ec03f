#include "settings/posix/SettingsFile.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

namespace tovrin::settings {
namespace {

namespace fs = std::filesystem;

bool IsPlainFolderName(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<fs::path> SettingsFilePathFrom(const char* xdgConfigHome, const char* home,
                                             std::string_view applicationName) {
    if (!IsPlainFolderName(applicationName)) return std::nullopt;
    fs::path config;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        config = xdgConfigHome;
    } else if (home != nullptr && home[0] == '/') {
        config = fs::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return config / applicationName / kSettingsFileName;
}

std::optional<fs::path> SettingsFilePath(std::string_view applicationName) {
    const char* home = std::getenv("HOME");
    // A session without HOME (a service, say) still has its account's home folder.
    std::string accountHome;
    if (home == nullptr || home[0] == '\0') {
        std::array<char, 4096> buffer{};
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            accountHome = found->pw_dir;
            home = accountHome.c_str();
        }
    }
    return SettingsFilePathFrom(std::getenv("XDG_CONFIG_HOME"), home, applicationName);
}

}  // namespace tovrin::settings
