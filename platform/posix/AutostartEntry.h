#pragma once
// The user's autostart entry for Tovrin on Linux, as plain functions over
// paths and text: where it lies, what Tovrin writes into it, and whether an
// entry found there starts the program (freedesktop.org's Desktop
// Application Autostart and Desktop Entry specifications).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::platform {

inline constexpr std::string_view kAutostartFileName = "tovrin.desktop";
// Far above any desktop entry (Tovrin's takes a few hundred bytes). A larger
// file is no entry of ours and counts as off: read only in part, it could
// hide a Hidden=true past the part read, and read whole it could take any
// amount of memory. So at most one byte more than this is read of it.
inline constexpr std::size_t kMaxAutostartEntryBytes = 64 * 1024;

// $XDG_CONFIG_HOME/autostart/tovrin.desktop, or ~/.config/autostart/... when
// XDG_CONFIG_HOME is unset, empty or not absolute. None without a home folder.
[[nodiscard]] std::optional<std::filesystem::path> AutostartFilePathFrom(const char* xdgConfigHome, const char* home);

// The entry that starts the program at `executablePath` at login. None for a
// path that a desktop entry cannot hold: not absolute, or not UTF-8, or with
// a control character or a "%" (GLib checks the program's name before it
// expands a doubled "%", so no escape of it is loaded).
[[nodiscard]] std::optional<std::string> AutostartEntryFor(std::string_view executablePath);

// Whether an entry with this text starts its program: not when its
// [Desktop Entry] group says Hidden=true (the entry counts as deleted) or
// X-GNOME-Autostart-enabled=false (switched off in GNOME's settings), nor
// when it is larger than kMaxAutostartEntryBytes.
[[nodiscard]] bool AutostartEntryEnabled(std::string_view text);

}  // namespace tovrin::platform
