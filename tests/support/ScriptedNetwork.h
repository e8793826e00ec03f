#pragma once
// A network change source that the test drives: it reports a change when the
// test says so, and tells how many sources were made and whether one lives.
#include <memory>

#include "ui/NetworkChanges.h"

namespace tovrin::test {

class ScriptedNetwork {
public:
    ScriptedNetwork() = default;
    ScriptedNetwork(const ScriptedNetwork&) = delete;
    ScriptedNetwork& operator=(const ScriptedNetwork&) = delete;

    // What the program is given to make its sources with.
    [[nodiscard]] ui::NetworkChangeSourceMaker Maker() {
        return [this](ui::NetworkChanged changed) -> std::unique_ptr<ui::NetworkChangeSource> {
            ++made_;
            return std::make_unique<Source>(*this, std::move(changed));
        };
    }

    // Reports a change through the source that lives, as the event loop would.
    void Report() const {
        if (live_ != nullptr) live_->changed();
    }

    [[nodiscard]] int Made() const noexcept { return made_; }
    [[nodiscard]] bool Live() const noexcept { return live_ != nullptr; }

private:
    struct Source final : ui::NetworkChangeSource {
        Source(ScriptedNetwork& of, ui::NetworkChanged told) : network(of), changed(std::move(told)) {
            network.live_ = this;
        }
        ~Source() override {
            if (network.live_ == this) network.live_ = nullptr;
        }
        ScriptedNetwork& network;
        ui::NetworkChanged changed;
    };

    int made_ = 0;
    Source* live_ = nullptr;
};

}  // namespace tovrin::test
