#include "app/NetworkChangeRule.h"

#include <algorithm>

namespace tovrin::app {

void NetworkChangeRule::Changed(Clock::time_point now) noexcept {
    // Later changes of the same burst do not push the fetch back: a network
    // that never settles is still asked after once per rest period.
    if (!unanswered_) unanswered_ = now;
}

void NetworkChangeRule::FetchStarted() noexcept {
    unanswered_.reset();
    fetching_ = true;
}

void NetworkChangeRule::FetchEnded(Clock::time_point now) noexcept {
    fetching_ = false;
    restEnds_ = now + kNetworkRestPeriod;
}

std::optional<NetworkChangeRule::Clock::time_point> NetworkChangeRule::Due() const noexcept {
    if (fetching_ || !unanswered_) return std::nullopt;
    const Clock::time_point settled = *unanswered_ + kNetworkSettlingDelay;
    return restEnds_ ? std::max(settled, *restEnds_) : settled;
}

}  // namespace tovrin::app
