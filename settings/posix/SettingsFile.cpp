/*
 * Joins the config folder, the application name and kSettingsFileName into a path, giving none
 * when the name is refused or no config folder is found; the two functions differ only in where
 * that folder comes from.
 */
#include "settings/posix/SettingsFile.h"

#include "platform/posix/ConfigFolder.h"

namespace tovrin::settings {
namespace {

namespace fs = std::filesystem;

// A name such as "/tmp" would replace the config folder outright, as operator/ does with an
// absolute path, and ".." would climb out of it.
bool IsPlainFolderName(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<fs::path> SettingsFilePathFrom(const char* xdgConfigHome, const char* home,
                                             std::string_view applicationName) {
    if (!IsPlainFolderName(applicationName)) return std::nullopt;
    const auto config = platform::ConfigFolderFrom(xdgConfigHome, home);
    if (!config) return std::nullopt;
    return *config / applicationName / kSettingsFileName;
}

std::optional<fs::path> SettingsFilePath(std::string_view applicationName) {
    if (!IsPlainFolderName(applicationName)) return std::nullopt;
    const auto config = platform::ConfigFolder();
    if (!config) return std::nullopt;
    return *config / applicationName / kSettingsFileName;
}

}  // namespace tovrin::settings
