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

    explicit NativeTimer(Events events);
    ~NativeTimer();
    NativeTimer(const NativeTimer&) = delete;
    NativeTimer& operator=(const NativeTimer&) = delete;

    // Calls `elapsed` once, `milliseconds` (0 to INT_MAX) from now; replaces
    // a wait set before. False when the system gives no timer.
    [[nodiscard]] bool Arm(int milliseconds) noexcept;
    void Disarm() noexcept;
    // Calls `tick` from the event loop that runs then (the main loop or a
    // box's), once the event being handled now is done. Nothing comes once
    // the timer is destroyed.
    void PostTick() noexcept;

private:
    // The port's system timer, defined in the port's Timer.cpp.
    class Port;
    std::unique_ptr<Port> port_;
};

}  // namespace tovrin::ui
