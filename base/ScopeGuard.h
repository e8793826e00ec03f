#pragma once
// Runs a cleanup when a scope ends, whichever way it ends: a return, a throw
// or the end of the block. Dismiss() keeps it from running, for cleanups that
// only a failure needs.
#include <utility>

namespace tovrin::platform {

template <typename F>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(F onExit) : onExit_(std::move(onExit)) {}
    ~ScopeGuard() {
        if (armed_) onExit_();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    void Dismiss() noexcept { armed_ = false; }

private:
    F onExit_;
    bool armed_ = true;
};

}  // namespace tovrin::platform
