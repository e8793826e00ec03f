#pragma once
// Where a file that is saved by renaming a new copy over it is written when
// a symbolic link stands in its place (a dotfile kept in a folder of its
// own): at the end of the links, so that the link stays a link.
#include <filesystem>
#include <optional>
#include <string>

namespace tovrin::platform {

struct WriteThroughTarget {
    // The file to replace: `file` itself when it is no link, else the file
    // its links lead to, which need not exist yet. None for a chain of links
    // that is too long or cannot be read.
    std::optional<std::filesystem::path> file;
    // Not empty when a link on the way is within other users' reach (the
    // link or its folder is theirs, or they can write in the folder): why it
    // is not followed. Then `file` is none.
    std::string refusal;
};

// Follows the links from `file`; only the user's own (or root's) are followed.
[[nodiscard]] WriteThroughTarget WriteThroughTargetOf(const std::filesystem::path& file);

}  // namespace tovrin::platform
