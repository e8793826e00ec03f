/*
 * Reads the runtime folder from the environment and builds an identity text for a folder from what
 * stat reports.
 */
#include "platform/posix/RuntimeFolder.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/NumberText.h"

namespace tovrin::platform {

std::optional<std::filesystem::path> RuntimeFolderFrom(const char* xdgRuntimeDir) {
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') return std::filesystem::path(xdgRuntimeDir);
    return std::nullopt;
}

std::optional<std::filesystem::path> RuntimeFolder() { return RuntimeFolderFrom(std::getenv("XDG_RUNTIME_DIR")); }

std::string FolderIdentity(const std::filesystem::path& folder) {
    struct stat status {};
    // stat follows links, so a link to a folder gives the identity of the folder it leads to.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
    return UpperHexText(static_cast<std::uint64_t>(status.st_dev)) + "-" +
           UpperHexText(static_cast<std::uint64_t>(status.st_ino));
}

}  // namespace tovrin::platform
