#pragma once
// The settings file as last read and parsed, kept for the whole process, so
// that a restore (a dozen values) and every refresh (ServiceHost) read and
// parse the file only when it has changed: a file near the 1 MiB limit took
// a tenth of a second to parse, at every value.
//
// Whether it has changed is told by the file's status (device, inode, size,
// modification and change times): a save by this or another copy of the
// program renames a new file into place, and an edit by hand writes the file
// or replaces it; each changes the change time. That time comes from a clock
// that ticks in steps of a few milliseconds, so a change within the same
// step as the read could leave it as it was: a file whose change time is
// not older than the moment it was read is read again next time.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "settings/RegistryFileIndex.h"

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

// Whether contents read at `readAtNs` from a file stamped `kept` are still
// those of a file stamped `now`: the same stamp, and no change the clock could
// have hidden by stamping it within the step in which it was read.
[[nodiscard]] bool StampVouchesFor(const FileStamp& now, const FileStamp& kept, std::int64_t readAtNs) noexcept;

class SettingsFileCache {
public:
    // A parsed file, or the reason it could not be parsed.
    using Parsed = RegistryFileIndex::ParseResult;

    // The one cache of the process.
    static SettingsFileCache& Instance();

    // The parse of `file` kept from an earlier read, when its stamp `now`
    // still vouches for it.
    [[nodiscard]] std::optional<Parsed> Find(const std::filesystem::path& file, const FileStamp& now) const;
    // Keeps the parse of `file` as read at `readAtNs`, stamped `stamp`, in
    // place of whatever was kept (one file is all the program reads).
    void Keep(const std::filesystem::path& file, const FileStamp& stamp, std::int64_t readAtNs, Parsed parsed);

private:
    struct Entry {
        std::filesystem::path file;
        FileStamp stamp;
        std::int64_t readAtNs = 0;
        Parsed parsed;
    };
    mutable std::mutex mutex_;  // tests read from more than one thread
    std::optional<Entry> entry_;
};

}  // namespace tovrin::settings
