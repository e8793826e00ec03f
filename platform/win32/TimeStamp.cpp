#include "platform/TimeStamp.h"

#include <windows.h>

namespace tovrin::platform {
namespace {

constexpr long long kFileTimeTicksPerMinute = 60LL * 10'000'000LL;

long long Ticks(const SYSTEMTIME& time) {
    FILETIME file{};
    if (!::SystemTimeToFileTime(&time, &file)) return 0;
    return static_cast<long long>((static_cast<unsigned long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

}  // namespace

TimeStamps TimeStampsNow() {
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    TimeStamps stamps;
    stamps.utc = IsoTimeText(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, true);
    // Both from the same instant, so the offset is the zone's at that instant.
    SYSTEMTIME local{};
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return stamps;
    const long long difference = Ticks(local) - Ticks(utc);
    const long long half = kFileTimeTicksPerMinute / 2;
    const int offset = static_cast<int>((difference + (difference < 0 ? -half : half)) / kFileTimeTicksPerMinute);
    stamps.local = IsoTimeText(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                               false, offset);
    return stamps;
}

}  // namespace tovrin::platform
