// The timer's system timer on Qt: a single-shot QTimer, and the tick posted
// to the event loop as a zero-time single shot.
#include <QTimer>

#include "ui/NativeTimer.h"

namespace tovrin::ui {

class NativeTimer::Port {
public:
    explicit Port(Events events) : events_(std::move(events)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { events_.elapsed(); });
    }

    bool Arm(int milliseconds) noexcept {
        timer_.start(milliseconds);
        return true;
    }
    void Disarm() noexcept { timer_.stop(); }
    // The timer object is the context: a tick still queued when it goes is dropped.
    void PostTick() noexcept {
        QTimer::singleShot(0, &timer_, [this] { events_.tick(); });
    }

private:
    Events events_;
    QTimer timer_;
};

NativeTimer::NativeTimer(Events events) : port_(std::make_unique<Port>(std::move(events))) {}
NativeTimer::~NativeTimer() = default;
bool NativeTimer::Arm(int milliseconds) noexcept { return port_->Arm(milliseconds); }
void NativeTimer::Disarm() noexcept { port_->Disarm(); }
void NativeTimer::PostTick() noexcept { port_->PostTick(); }

}  // namespace tovrin::ui
