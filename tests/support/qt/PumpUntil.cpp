// Pumping Qt's event loop from a test.
#include "tests/support/PumpUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace tovrin::test {
namespace {

// How long one round handles events before `done` is asked again.
constexpr int kRoundMs = 10;

}  // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kRoundMs);
        // Work that other threads do (a loopback service, D-Bus) needs the core.
        QThread::msleep(1);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration) { (void)PumpUntil([] { return false; }, duration); }

void PumpPending() { QCoreApplication::processEvents(); }

}  // namespace tovrin::test
