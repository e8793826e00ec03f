/*
 * Reads the computer's local wall clock, down to hour and minute.
 */
#include "platform/LocalTime.h"

#include <windows.h>

namespace tovrin::platform {

ClockTime LocalClockTimeNow() noexcept {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wHour, local.wMinute};
}

}  // namespace tovrin::platform
