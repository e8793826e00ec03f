/*
 * Turns the period box's text into minutes, and minutes into the timer's milliseconds.
 */
#include "app/RefreshPeriod.h"

#include "base/WholeNumber.h"

namespace tovrin::app {

std::int32_t PeriodMinutes(std::string_view periodText) noexcept {
    return WholeNumberOr(periodText, kFallbackPeriodMinutes);
}

std::uint32_t IntervalFor(std::int32_t minutes) noexcept {
    // Multiplied as unsigned, because signed overflow is undefined: 71583 minutes give 12704, and
    // -1 gives 4294907296.
    return static_cast<std::uint32_t>(minutes) * static_cast<std::uint32_t>(kMillisecondsPerMinute);
}

}  // namespace tovrin::app
