#pragma once
// What each port gives the timer (Timer.h): one system timer that fires once,
// and a way to run the tick from the event loop. The grid, the phase, the
// chaining of long waits and the count of timers in use are the timer's own.
#include <functional>
#include <memory>

namespace tovrin::ui {

class NativeTimer {
public:
    struct Events {
        std::function<void()> elapsed;  // the wait set by Arm has run out
        std::function<void()> tick;     // the tick posted by PostTick runs now
    };

    NativeTimer() = default;
    NativeTimer(const NativeTimer&) = delete;
    NativeTimer& operator=(const NativeTimer&) = delete;
    virtual ~NativeTimer() = default;

    // Calls `elapsed` once, `milliseconds` (0 to INT_MAX) from now; replaces
    // a wait set before. False when the system gives no timer.
    [[nodiscard]] virtual bool Arm(int milliseconds) noexcept = 0;
    virtual void Disarm() noexcept = 0;
    // Calls `tick` from the event loop that runs then (the main loop or a
    // box's), once the event being handled now is done. Nothing comes once
    // the timer is destroyed.
    virtual void PostTick() noexcept = 0;
};

[[nodiscard]] std::unique_ptr<NativeTimer> MakeNativeTimer(NativeTimer::Events events);

}  // namespace tovrin::ui
