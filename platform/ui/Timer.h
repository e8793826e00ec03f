#pragma once
// A periodic timer with an unsigned 32-bit interval in milliseconds: setting the interval it already has
// keeps its phase, setting another restarts it from now, 0 stops it, missed
// ticks are not queued, and intervals up to 4294967295 ms work.
#include <cstdint>
#include <functional>
#include <memory>

namespace tovrin::ui {

class TTimer {
public:
    static constexpr std::uint32_t kDefaultInterval = 1000;

    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    [[nodiscard]] std::uint32_t Interval() const noexcept;
    // A new value restarts the timer from now; the same value changes nothing.
    // Raises EOutOfResources "Not enough timers available" when no timer can
    // be had; the value stays and the timer stays stopped.
    void SetInterval(std::uint32_t milliseconds);
    // Assigning the handler always restarts the timer under the same rule.
    void SetOnTimer(std::function<void()> handler);
    [[nodiscard]] bool Running() const noexcept;

private:
    void Restart();

    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovrin::ui
