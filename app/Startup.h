#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/SettingsLocation.h"

namespace tovrin::app {

// The folder name under the user's configuration folder.
inline constexpr const char* kSettingsFolder = "tovrin";

// Where this user's settings live: $XDG_CONFIG_HOME/tovrin/registry.reg, in
// the key named after the executable. None without a home folder. On Windows
// the key in the registry, with no file.
[[nodiscard]] std::optional<SettingsLocation> UserSettingsLocation();

// Answers --help and --version on stdout without opening a window, and gives
// the exit code then; none when the program should start. Other arguments
// are ignored. The version's answer names `copyright` and the licence.
[[nodiscard]] std::optional<int> AnswerCommandLine(int argc, char** argv, std::string_view version,
                                                   std::string_view copyright);

// The whole run: the application object, the main window, the loop. Returns
// the exit code: 0 after a normal close, 1 after a failure during start-up.
// `builtInServiceHost` is the address service unless the settings name
// another, and `builtInServiceHost6` the IPv6 one likewise; without it
// (empty) no IPv6 address is fetched whatever ShowIPv6 says.
[[nodiscard]] int RunTovrin(int argc, char** argv, const std::string& builtInServiceHost,
                            const std::string& builtInServiceHost6 = "");

}  // namespace tovrin::app
