#pragma once
// When a reported change of the system's addresses or routes leads to a
// fetch: once, a settling delay after the first change that no fetch has
// answered yet, and never sooner than a rest period after the last such
// fetch ended. However many changes arrive in a burst, during a fetch or in
// the rest period, they are answered by one fetch. Pure: the caller tells
// the time, so the rule runs on any clock.
#include <chrono>
#include <optional>

namespace tovrin::app {

// A link coming up reports its address, then its routes, then often a second
// address, within about a second; a VPN or a new Wi-Fi takes as long to carry
// traffic. Fetching at once would ask the service over the old road.
inline constexpr std::chrono::milliseconds kNetworkSettlingDelay{2000};
// A network that flaps (a cable that comes and goes, containers starting)
// reports changes without end; each fetch may open an error box, so they
// come no closer than this, counted from the end of the last one.
inline constexpr std::chrono::milliseconds kNetworkRestPeriod{10000};

class NetworkChangeRule {
public:
    using Clock = std::chrono::steady_clock;

    // The system reported that something changed.
    void Changed(Clock::time_point now) noexcept;
    // The fetch that Due() asked for starts: it answers every change so far.
    void FetchStarted() noexcept;
    // That fetch has ended, whichever way.
    void FetchEnded(Clock::time_point now) noexcept;

    // When the next fetch is due; none while no change waits for one, or
    // while a fetch runs (a change then waits for its end).
    [[nodiscard]] std::optional<Clock::time_point> Due() const noexcept;

private:
    // The first change that no fetch has answered yet.
    std::optional<Clock::time_point> unanswered_;
    bool fetching_ = false;
    // The end of the rest period after the last fetch.
    std::optional<Clock::time_point> restEnds_;
};

}  // namespace tovrin::app
