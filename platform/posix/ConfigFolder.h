#pragma once
// The user's configuration folder, where the settings file and the autostart
// entry live: $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or (as
// the XDG rules want) not absolute.
#include <filesystem>
#include <optional>

namespace tovrin::platform {

// From the environment. A session without HOME (a service, say) still has its
// account's home folder. Without a usable home folder there is none.
[[nodiscard]] std::optional<std::filesystem::path> ConfigFolder();
// The same from given values of XDG_CONFIG_HOME and HOME (either may be null).
[[nodiscard]] std::optional<std::filesystem::path> ConfigFolderFrom(const char* xdgConfigHome, const char* home);
// The user's home folder: HOME, or the account's when HOME is unset or
// empty; none when neither gives an absolute path.
[[nodiscard]] std::optional<std::filesystem::path> HomeFolder();

}  // namespace tovrin::platform
