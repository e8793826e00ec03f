#include "settings/posix/FileStamp.h"

#include <time.h>

namespace tovrin::settings {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kCoarsestStepNs = 2 * kNsPerSecond;

std::int64_t Nanoseconds(const struct timespec& time) noexcept {
    return static_cast<std::int64_t>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

bool IsWholeSecond(std::int64_t ns) noexcept { return ns % kNsPerSecond == 0; }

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

std::int64_t TimeStepNs(const FileStamp& stamp) noexcept {
    return IsWholeSecond(stamp.modifiedNs) && IsWholeSecond(stamp.changedNs) ? kCoarsestStepNs : 0;
}

bool StampVouchesFor(const FileStamp& now, const FileStamp& kept, std::int64_t readAtNs) noexcept {
    // A change after the read is stamped no earlier than the read's step of
    // the clock, and on a coarse file system no earlier than the start of
    // its step: it can only look like `kept` while the read lies within it.
    return now == kept && kept.changedNs < readAtNs - TimeStepNs(kept);
}

}  // namespace tovrin::settings
