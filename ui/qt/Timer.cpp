// The timer's system timer on Qt: a single-shot QTimer, and the tick posted
// to the event loop as a zero-time single shot.
#include <QTimer>

#include "ui/NativeTimer.h"

namespace tovrin::ui {
namespace {

class QtTimer final : public NativeTimer {
public:
    explicit QtTimer(Events events) : events_(std::move(events)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { events_.elapsed(); });
    }

    bool Arm(int milliseconds) noexcept override {
        timer_.start(milliseconds);
        return true;
    }
    void Disarm() noexcept override { timer_.stop(); }
    // The timer object is the context: a tick still queued when it goes is dropped.
    void PostTick() noexcept override {
        QTimer::singleShot(0, &timer_, [this] { events_.tick(); });
    }

private:
    Events events_;
    QTimer timer_;
};

}  // namespace

std::unique_ptr<NativeTimer> MakeNativeTimer(NativeTimer::Events events) {
    return std::make_unique<QtTimer>(std::move(events));
}

}  // namespace tovrin::ui
