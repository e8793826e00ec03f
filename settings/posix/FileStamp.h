#pragma once
// Whether the settings file has changed since it was read, told by its
// status (device, inode, size, modification and change times): a save by
// this or another copy of the program renames a new file into place, and an
// edit by hand writes the file or replaces it; each changes the change time.
//
// A time is only as fine as its file system keeps it: nanoseconds on most,
// whole seconds on ext3, on ext4 made with 128-byte inodes and on many NFS
// and CIFS homes, two seconds on FAT. A change within the same step as the
// read could leave the stamp as it was, and the system's clock for file
// times ticks in steps of a few milliseconds besides: a stamp vouches for
// what was read only when the read came a whole step after the change.
#include <sys/stat.h>

#include <cstdint>

namespace tovrin::settings {

// What the file's status says about its contents.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

[[nodiscard]] FileStamp StampOf(const struct stat& status) noexcept;

// Now, on the clock the system stamps files with.
[[nodiscard]] std::int64_t FileClockNowNs() noexcept;

// The step of the times in `stamp`: two seconds (FAT's, the coarsest) when
// both are whole seconds, as no finer file system gives them but once in a
// billion; none beyond the clock's own step otherwise.
[[nodiscard]] std::int64_t TimeStepNs(const FileStamp& stamp) noexcept;

// Whether contents read at `readAtNs` from a file stamped `kept` are still
// those of a file stamped `now`: the same stamp, and no change that the file
// system could have stamped alike, within its time step of the read.
[[nodiscard]] bool StampVouchesFor(const FileStamp& now, const FileStamp& kept, std::int64_t readAtNs) noexcept;

}  // namespace tovrin::settings
