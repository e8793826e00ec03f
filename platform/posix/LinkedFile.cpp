#include "platform/posix/LinkedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace tovrin::platform {
namespace {

namespace fs = std::filesystem;

// As the system's own limit on a path (40 on Linux) but fewer: no dotfile
// setup needs more.
constexpr int kMostLinksFollowed = 8;

// Root may have placed anything anyway; every other owner is another user.
bool IsOwnedByUserOrRoot(const struct stat& status) { return status.st_uid == ::geteuid() || status.st_uid == 0; }

bool IsWritableByOthers(const struct stat& status) { return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

WriteThroughTarget Refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

WriteThroughTarget WriteThroughTargetOf(const fs::path& file) {
    fs::path current = file;
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        struct stat link {};
        // A missing file is written where it is missing; anything else that
        // lstat cannot see fails the save when it is written.
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {current, {}};
        if (followed == kMostLinksFollowed) return {};
        const fs::path folder = current.parent_path().empty() ? fs::path(".") : current.parent_path();
        struct stat folderStatus {};
        if (::stat(folder.c_str(), &folderStatus) != 0) return {};
        if (!IsOwnedByUserOrRoot(folderStatus)) return Refused("the folder " + folder.string() + " is another user's");
        if (IsWritableByOthers(folderStatus)) return Refused("other users can write in the folder " + folder.string());
        if (!IsOwnedByUserOrRoot(link)) return Refused("the link " + current.string() + " is another user's");
        std::error_code error;
        const fs::path target = fs::read_symlink(current, error);
        if (error) return {};
        current = target.is_absolute() ? target : folder / target;
    }
    return {};
}

}  // namespace tovrin::platform
