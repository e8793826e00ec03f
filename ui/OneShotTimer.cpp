#include "ui/OneShotTimer.h"

#include "ui/Dispatch.h"
#include "ui/NativeTimer.h"

namespace tovrin::ui {
namespace {

[[nodiscard]] long long MillisecondsUntil(TimerClock::time_point when) noexcept {
    return std::chrono::ceil<std::chrono::milliseconds>(when - TimerClock::now()).count();
}

}  // namespace

TOneShotTimer::TOneShotTimer(std::function<void()> handler)
    : handler_(std::move(handler)),
      native_({.elapsed = [this] { Elapsed(); }, .tick = [] {}}) {}

TOneShotTimer::~TOneShotTimer() = default;

bool TOneShotTimer::FireAt(TimerClock::time_point when) noexcept {
    when_ = when;
    return native_.Arm(WaitSliceMs(MillisecondsUntil(when)));
}

void TOneShotTimer::Cancel() noexcept { native_.Disarm(); }

// A system timer may wake a little early, or the wait may have been cut to
// what one system timer takes: then it waits again for the rest.
void TOneShotTimer::Elapsed() {
    const long long left = MillisecondsUntil(when_);
    if (left > 0 && native_.Arm(WaitSliceMs(left))) return;
    Dispatch(this, handler_);
}

}  // namespace tovrin::ui
