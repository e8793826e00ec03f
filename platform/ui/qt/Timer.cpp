#include "platform/ui/Timer.h"

#include <QTimer>

#include "platform/Exception.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/TimerSchedule.h"
#include "platform/ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

using Clock = TimerClock;
constexpr const char* kNotEnoughTimersMessage = "Not enough timers available";

int gTimerLimit = -1;
int gTimersInUse = 0;

}  // namespace

class TTimer::Impl {
public:
    explicit Impl(TTimer& owner) : owner_(owner) {
        qtimer.setSingleShot(true);
        qtimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&qtimer, &QTimer::timeout, [this] { OnTimeout(); });
    }
    ~Impl() { Stop(); }

    bool Start() {
        if (!holdsSystemTimer) {
            if (gTimerLimit >= 0 && gTimersInUse >= gTimerLimit) return false;
            ++gTimersInUse;
            holdsSystemTimer = true;
        }
        phase = Clock::now();
        next = phase + std::chrono::milliseconds(interval);
        Arm();
        return true;
    }

    void Stop() {
        qtimer.stop();
        if (holdsSystemTimer) {
            --gTimersInUse;
            holdsSystemTimer = false;
        }
    }

    // Waits for the next due tick; a wait longer than Qt can take in one go is chained.
    void Arm() {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        qtimer.start(WaitSliceMs(remaining));
    }

    void OnTimeout() {
        const auto now = Clock::now();
        if (now < next) {
            Arm();
            return;
        }
        // Ticks that fell due while the thread was busy yield one tick; the phase stays.
        next = NextDue(phase, now, interval);
        Arm();
        // The handler runs from its own event, not inside this timeout, so
        // that a handler which opens a box with its own loop lets the next
        // ticks come.
        if (!tickPending) {
            tickPending = true;
            QTimer::singleShot(0, &qtimer, [this] {
                tickPending = false;
                if (holdsSystemTimer) Dispatch(&owner_, onTimer);
            });
        }
    }

    TTimer& owner_;
    QTimer qtimer;
    std::uint32_t interval = kDefaultInterval;
    std::function<void()> onTimer;
    bool holdsSystemTimer = false;
    bool tickPending = false;
    Clock::time_point phase;
    Clock::time_point next;
};

TTimer::TTimer() : impl_(std::make_unique<Impl>(*this)) {}
TTimer::~TTimer() = default;

std::uint32_t TTimer::Interval() const noexcept { return impl_->interval; }
bool TTimer::Running() const noexcept { return impl_->holdsSystemTimer; }

void TTimer::SetInterval(std::uint32_t milliseconds) {
    if (milliseconds == impl_->interval) return;
    impl_->interval = milliseconds;
    Restart();
}

void TTimer::SetOnTimer(std::function<void()> handler) {
    impl_->onTimer = std::move(handler);
    Restart();
}

void TTimer::Restart() {
    impl_->Stop();
    if (impl_->interval == 0 || !impl_->onTimer) return;
    if (!impl_->Start()) throw EOutOfResources(kNotEnoughTimersMessage);
}

void ForTesting::SetSystemTimerLimit(int limit) noexcept { gTimerLimit = limit; }

}  // namespace tovrin::ui
