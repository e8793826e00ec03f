/*
 * Takes the clock once and writes that one instant as UTC and as local time; a conversion that
 * fails leaves its text as TimeStamps sets it up.
 */
#include "platform/TimeStamp.h"

#include <ctime>

namespace tovrin::platform {

TimeStamps TimeStampsNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    std::tm local{};
    TimeStamps stamps;
    if (::gmtime_r(&now, &utc) != nullptr) {
        stamps.utc = IsoTimeText(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                 utc.tm_sec, true);
    }
    if (::localtime_r(&now, &local) != nullptr) {
        // tm_gmtoff is in seconds east of UTC: 5400 becomes 90 minutes.
        stamps.local = IsoTimeText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                   local.tm_min, local.tm_sec, false, static_cast<int>(local.tm_gmtoff / 60));
    }
    return stamps;
}

}  // namespace tovrin::platform
