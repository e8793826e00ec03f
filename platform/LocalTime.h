#pragma once
// The time of day on the user's clock, in the user's time zone.
namespace tovrin::platform {

struct ClockTime {
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

[[nodiscard]] ClockTime LocalClockTimeNow() noexcept;

}  // namespace tovrin::platform
