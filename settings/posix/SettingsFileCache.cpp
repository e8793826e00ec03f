/*
 * Keeps one parse per process and hands it out only while the file's stamp vouches for it. A
 * caller passes Keep the parse with its stamp and a FileClockNowNs time, which must be taken
 * before the contents are read; Find then checks a newer stamp against these under the same mutex.
 */
#include "settings/posix/SettingsFileCache.h"

#include <time.h>

namespace tovrin::settings {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t Nanoseconds(const struct timespec& time) noexcept {
    // Widened before multiplying, so a 32-bit time_t cannot overflow.
    return static_cast<std::int64_t>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

}  // namespace

FileStamp StampOf(const struct stat& status) noexcept {
    return FileStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::int64_t>(status.st_size), Nanoseconds(status.st_mtim),
                     Nanoseconds(status.st_ctim)};
}

std::int64_t FileClockNowNs() noexcept {
    // The kernel stamps files from its coarse clock; the fine one could run
    // ahead of a stamp given after it was read.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Nanoseconds(now);
}

bool StampVouchesFor(const FileStamp& now, const FileStamp& kept, std::int64_t readAtNs) noexcept {
    // Strictly older: changed at 100 and read at 100 is refused, since a later write could still
    // be stamped 100; read at 104 is accepted.
    return now == kept && kept.changedNs < readAtNs;
}

SettingsFileCache& SettingsFileCache::Instance() {
    static SettingsFileCache cache;
    return cache;
}

std::optional<SettingsFileCache::Parsed> SettingsFileCache::Find(const std::filesystem::path& file,
                                                                 const FileStamp& now) const {
    const std::lock_guard lock(mutex_);
    if (!entry_ || entry_->file != file || !StampVouchesFor(now, entry_->stamp, entry_->readAtNs)) return std::nullopt;
    // Copied while the lock is held, since Keep may replace the entry right after.
    return entry_->parsed;
}

void SettingsFileCache::Keep(const std::filesystem::path& file, const FileStamp& stamp, std::int64_t readAtNs,
                             Parsed parsed) {
    const std::lock_guard lock(mutex_);
    entry_ = Entry{file, stamp, readAtNs, std::move(parsed)};
}

}  // namespace tovrin::settings
