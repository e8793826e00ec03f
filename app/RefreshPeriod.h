#pragma once
#include <cstdint>
#include <string_view>

namespace tovrin::app {

inline constexpr std::int32_t kFallbackPeriodMinutes = 1;
inline constexpr std::int32_t kMillisecondsPerMinute = 60000;

// The period box's text as whole minutes; 1 when it is not a whole number.
[[nodiscard]] std::int32_t PeriodMinutes(std::string_view periodText) noexcept;

// The timer interval: the low 32 bits of minutes times 60000. Negative and
// huge periods wrap modulo 2^32; 0 stops the timer.
[[nodiscard]] std::uint32_t IntervalFor(std::int32_t minutes) noexcept;

}  // namespace tovrin::app
