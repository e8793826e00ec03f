#pragma once
// A periodic timer with an unsigned 32-bit interval in milliseconds: setting the interval it already has
// keeps its phase, setting another restarts it from now, 0 stops it, missed
// ticks are not queued, and intervals up to 4294967295 ms work.
#include <cstdint>
#include <functional>

#include "ui/NativeTimer.h"
#include "ui/TimerSchedule.h"

namespace tovrin::ui {

class TTimer;

namespace ForTesting {
struct TimerProbe;  // see UiTestSeam.h
}

class TTimer {
public:
    static constexpr std::uint32_t kDefaultInterval = 1000;

    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    // A new value restarts the timer from now; the same value changes nothing.
    // Raises EOutOfResources "Not enough timers available" when no timer can
    // be had; the value stays and the timer stays stopped.
    void SetInterval(std::uint32_t milliseconds);
    // Assigning the handler always restarts the timer under the same rule.
    void SetOnTimer(std::function<void()> handler);

private:
    friend struct ForTesting::TimerProbe;

    void Restart();
    [[nodiscard]] bool Start();
    void Stop() noexcept;
    [[nodiscard]] bool ArmForNext() noexcept;
    void Elapsed();
    void Tick();

    NativeTimer native_;
    std::uint32_t interval_ = kDefaultInterval;
    std::function<void()> onTimer_;
    // Holds one of the system's timers: started and not stopped since.
    bool running_ = false;
    // A tick has been posted to the loop and has not run yet.
    bool tickPosted_ = false;
    // The grid of ticks: phase_ + k * interval_; next_ is the one waited for.
    TimerClock::time_point phase_;
    TimerClock::time_point next_;
};

}  // namespace tovrin::ui
