#include "app/NetworkChangeRefresh.h"

#include "app/ErrorDisplay.h"
#include "base/ScopeGuard.h"

namespace tovrin::app {

NetworkChangeRefresh::NetworkChangeRefresh(std::function<void()> refresh,
                                           const ui::NetworkChangeSourceMaker& makeSource)
    : refresh_(std::move(refresh)), wake_([this] { Due(); }), source_(makeSource([this] { Changed(); })) {}

NetworkChangeRefresh::~NetworkChangeRefresh() = default;

void NetworkChangeRefresh::Changed() {
    rule_.Changed(NetworkChangeRule::Clock::now());
    WaitForDue();
}

// The refresh fails as a tick's does: its failure leaves here for the error
// display, once the rule knows the fetch has ended. But no tick asked for
// it, and while the service is down the changes come every few seconds: when
// a box for the same kind of failure is open, it opens no other (the tray's
// mark and tooltip have heard of it already).
void NetworkChangeRefresh::Due() {
    const auto due = rule_.Due();
    if (!due) return;
    if (*due > NetworkChangeRule::Clock::now()) {
        WaitForDue();
        return;
    }
    rule_.FetchStarted();
    const platform::ScopeGuard ended([this] {
        rule_.FetchEnded(NetworkChangeRule::Clock::now());
        WaitForDue();
    });
    try {
        refresh_();
    } catch (...) {
        if (!ErrorBoxOpenForKindOf(std::current_exception())) throw;
    }
}

// Without a timer from the system, the change is answered with the next one.
void NetworkChangeRefresh::WaitForDue() {
    const auto due = rule_.Due();
    if (due) {
        (void)wake_.FireAt(*due);
    } else {
        wake_.Cancel();
    }
}

}  // namespace tovrin::app
