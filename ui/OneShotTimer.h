#pragma once
// A timer that fires once, at a moment given on the steady clock: for work
// that waits for something to settle. Its handler runs from the event loop at
// the boundary of an event (Dispatch.h), so a failure goes to the error display.
#include <functional>

#include "ui/NativeTimer.h"
#include "ui/TimerSchedule.h"

namespace tovrin::ui {


class TOneShotTimer {
public:
    explicit TOneShotTimer(std::function<void()> handler);
    ~TOneShotTimer();
    TOneShotTimer(const TOneShotTimer&) = delete;
    TOneShotTimer& operator=(const TOneShotTimer&) = delete;

    // Fires once at `when` (at once when it has passed), instead of any
    // moment set before. False when the system gives no timer.
    [[nodiscard]] bool FireAt(TimerClock::time_point when) noexcept;
    void Cancel() noexcept;

private:
    void Elapsed();

    std::function<void()> handler_;
    TimerClock::time_point when_;
    NativeTimer native_;
};

}  // namespace tovrin::ui
