/*
 * Reads the system clock as local hours and minutes, or a default ClockTime if the conversion
 * fails.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace tovrin::platform {

ClockTime LocalClockTimeNow() noexcept {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_hour, local.tm_min};
}

}  // namespace tovrin::platform
