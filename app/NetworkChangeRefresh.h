#pragma once
// Refresh on network change: while it lives, the system's reports that its
// addresses or routes changed lead to refreshes, as NetworkChangeRule says
// when. Each refresh is the one the user can ask for (TForm1::RefreshNow):
// the same exchange and error display, the timer's phase kept.
#include <functional>
#include <memory>

#include "app/NetworkChangeRule.h"
#include "ui/NetworkChanges.h"
#include "ui/OneShotTimer.h"

namespace tovrin::app {

class NetworkChangeRefresh {
public:
    // Watches through the source that `makeSource` gives; `refresh` fetches.
    // Without a source (the system gives none) it never refreshes.
    NetworkChangeRefresh(std::function<void()> refresh, const ui::NetworkChangeSourceMaker& makeSource);
    ~NetworkChangeRefresh();
    NetworkChangeRefresh(const NetworkChangeRefresh&) = delete;
    NetworkChangeRefresh& operator=(const NetworkChangeRefresh&) = delete;

    // Whether the system's changes are watched.
    [[nodiscard]] bool Watching() const noexcept { return source_ != nullptr; }

private:
    void Changed();
    void Due();
    void WaitForDue();

    std::function<void()> refresh_;
    NetworkChangeRule rule_;
    ui::TOneShotTimer wake_;
    // Last, so that it goes first and reports nothing to the rest as it goes.
    std::unique_ptr<ui::NetworkChangeSource> source_;
};

}  // namespace tovrin::app
