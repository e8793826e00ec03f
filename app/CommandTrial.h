#pragma once
// "Run now" beside the command on change in the settings window: the command
// as typed, started once as a change would start it (ChangeCommand.h), with
// the address the main window shows now as both the new and the old address,
// and its family. Nothing is saved and the command on change runs on as it was.
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::app {

inline constexpr std::string_view kCommandStarted = "Started.";
inline constexpr std::string_view kNoAddressToRunWith = "No address is shown yet: there is nothing to run it with.";

// Starts `commandLine` with `address` (an IP address text, blanks around it
// allowed; anything else counts as none). Gives kCommandStarted, the start
// failure's text, or kNoAddressToRunWith without an address, when nothing starts.
// The started program is asked now and then whether it has ended, at the
// next run, so that none is left unreaped (on Linux) while others start.
[[nodiscard]] std::string RunCommandNow(std::string_view commandLine, const std::optional<std::string>& address);

}  // namespace tovrin::app
