#pragma once
// When a periodic timer ticks: on the grid its last start laid down, one tick
// for any number of periods missed, and in waits no longer than one system
// timer takes in one go (Qt's, or Windows' USER_TIMER_MAXIMUM, both INT_MAX
// milliseconds), so intervals up to 4294967295 ms never wrap to short ones.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace tovrin::ui {

using TimerClock = std::chrono::steady_clock;

// The first tick due after `now` on the grid start + k * period, k >= 1.
[[nodiscard]] inline TimerClock::time_point NextDue(TimerClock::time_point start, TimerClock::time_point now,
                                                   std::uint32_t periodMs) {
    const auto period = std::chrono::milliseconds(periodMs);
    if (now < start) return start + period;
    return start + period * ((now - start) / period + 1);
}

// How long to wait before looking again: the time left, cut to what one system timer can wait.
[[nodiscard]] constexpr int WaitSliceMs(long long remainingMs) noexcept {
    return static_cast<int>(std::clamp<long long>(remainingMs, 0, INT_MAX));
}

}  // namespace tovrin::ui
