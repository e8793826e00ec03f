#include "app/NetworkChangeRefresh.h"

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
// display, once the rule knows the fetch has ended.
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
    refresh_();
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
