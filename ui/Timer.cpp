#include "ui/Timer.h"

#include "base/Exception.h"
#include "ui/Dispatch.h"
#include "ui/NativeTimer.h"
#include "ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

constexpr const char* kNotEnoughTimersMessage = "Not enough timers available";

// How many system timers the program may hold, for tests; negative: no limit
// of our own, only the system's.
int gTimerLimit = -1;
int gTimersInUse = 0;

}  // namespace

TTimer::TTimer()
    : native_({.elapsed = [this] { Elapsed(); }, .tick = [this] { Tick(); }}) {}

TTimer::~TTimer() { Stop(); }

void TTimer::SetInterval(std::uint32_t milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    Restart();
}

void TTimer::SetOnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    Restart();
}

void TTimer::Restart() {
    Stop();
    if (interval_ == 0 || !onTimer_) return;
    if (!Start()) throw EOutOfResources(kNotEnoughTimersMessage);
}

bool TTimer::Start() {
    if (gTimerLimit >= 0 && gTimersInUse >= gTimerLimit) return false;
    phase_ = TimerClock::now();
    next_ = phase_ + std::chrono::milliseconds(interval_);
    if (!ArmForNext()) return false;
    ++gTimersInUse;
    running_ = true;
    return true;
}

void TTimer::Stop() noexcept {
    native_.Disarm();
    if (!running_) return;
    --gTimersInUse;
    running_ = false;
}

// A system timer waits at most INT_MAX ms in one go: a longer wait is chained,
// and an expiry before the tick is due only waits on.
bool TTimer::ArmForNext() noexcept {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(next_ - TimerClock::now()).count();
    return native_.Arm(WaitSliceMs(remaining));
}

void TTimer::Elapsed() {
    if (!running_) return;
    const auto now = TimerClock::now();
    // Ticks that fell due while the thread was busy yield one tick; the phase stays.
    const bool due = now >= next_;
    if (due) next_ = NextDue(phase_, now, interval_);
    if (!ArmForNext()) {
        Stop();
        return;
    }
    // The handler runs from an event of its own, never inside the system
    // timer's: window systems differ on whether a timer's callback may run
    // again while it is still running (Qt holds the timer back, Windows does
    // not), and a handler that opens a box runs a loop of its own, in which
    // the next ticks must come all the same. One tick waits at most.
    if (due && !tickPosted_) {
        tickPosted_ = true;
        native_.PostTick();
    }
}

void TTimer::Tick() {
    tickPosted_ = false;
    if (running_) Dispatch(this, onTimer_);
}

void ForTesting::SetSystemTimerLimit(int limit) noexcept { gTimerLimit = limit; }

std::uint32_t ForTesting::TimerProbe::Interval(const TTimer& timer) noexcept { return timer.interval_; }
bool ForTesting::TimerProbe::Running(const TTimer& timer) noexcept { return timer.running_; }
std::chrono::steady_clock::time_point ForTesting::TimerProbe::Phase(const TTimer& timer) noexcept {
    return timer.phase_;
}

}  // namespace tovrin::ui
