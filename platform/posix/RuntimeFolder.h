#pragma once
// The user's runtime folder ($XDG_RUNTIME_DIR): on a local file system, for
// this user only, and emptied at the end of the user's last session; the
// place for the files of a running program.
#include <filesystem>
#include <optional>
#include <string>

namespace tovrin::platform {

// From the environment; none when it is unset, empty or (as the XDG rules
// want) not absolute.
[[nodiscard]] std::optional<std::filesystem::path> RuntimeFolder();
// The same from a given value of XDG_RUNTIME_DIR (may be null).
[[nodiscard]] std::optional<std::filesystem::path> RuntimeFolderFrom(const char* xdgRuntimeDir);

// A short text that tells `folder` apart from every other folder of this
// machine while it exists (its device and inode numbers); empty when it
// cannot be read. Two paths to the same folder give the same text.
[[nodiscard]] std::string FolderIdentity(const std::filesystem::path& folder);

}  // namespace tovrin::platform
