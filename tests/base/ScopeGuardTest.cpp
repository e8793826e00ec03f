/*
 * Checks that a scope guard runs its callable once when its block ends or an exception leaves it,
 * and not after Dismiss().
 */
#include "base/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovrin::platform {
namespace {

TEST(ScopeGuardTest, RunsOnceOnEveryWayOutUnlessDismissed) {
    int runs = 0;
    { const ScopeGuard guard([&] { ++runs; }); }
    EXPECT_EQ(runs, 1) << "at the end of the block";

    try {
        const ScopeGuard guard([&] { ++runs; });
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
        // The count carries over from the block above, so 2 means one run here.
        EXPECT_EQ(runs, 2) << "before the handler runs";
    }

    {
        ScopeGuard guard([&] { ++runs; });
        guard.Dismiss();
    }
    EXPECT_EQ(runs, 2) << "a dismissed guard does nothing";
}

}  // namespace
}  // namespace tovrin::platform
