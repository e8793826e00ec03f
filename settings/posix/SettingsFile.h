#pragma once
// Where the settings file lives, and the files a save puts beside it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tovrin::settings {

inline constexpr std::string_view kSettingsFileName = "registry.reg";
// Beside the settings file: the lock, and the temporary of a save in progress.
inline constexpr std::string_view kLockFileSuffix = ".lock";
inline constexpr std::string_view kTemporaryFileSuffix = ".tmp";
// A save holds the lock for a read, a write and a flush: milliseconds, a
// second on a slow disk. Held longer, it is held by a copy that has stopped or
// hangs, and waiting on would freeze the window for good.
inline constexpr std::chrono::milliseconds kLockWaitLimit{3000};
// At a log-off every copy saves at once, so one may still wait its turn; but
// a hung copy must not hold the end off.
inline constexpr std::chrono::milliseconds kLockWaitAfterTermination{400};

// Where a program of that name keeps the user's settings:
// $XDG_CONFIG_HOME/<name>/registry.reg, or ~/.config/<name>/registry.reg when
// XDG_CONFIG_HOME is unset, empty or (as the XDG rules want) not absolute.
// Without a usable home folder, or for a name that is not a plain folder
// name, there is no such place.
[[nodiscard]] std::optional<std::filesystem::path> SettingsFilePath(std::string_view applicationName);
// The same from given values of XDG_CONFIG_HOME and HOME (either may be null).
[[nodiscard]] std::optional<std::filesystem::path> SettingsFilePathFrom(const char* xdgConfigHome, const char* home,
                                                                        std::string_view applicationName);

}  // namespace tovrin::settings
