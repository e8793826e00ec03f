// The IP helper's change notifications as the program uses them, under
// Wine: iphlpapi.dll loaded, the three notifications registered and
// cancelled, again and again, without a crash and without keeping handles.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "ui/NetworkChanges.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UnderWine.h"

namespace tovrin::ui {
namespace {

using namespace std::chrono_literals;

// Starts and stops enough to show a handle kept by each.
constexpr int kStartsAndStops = 50;

[[nodiscard]] DWORD HandleCount() {
    DWORD count = 0;
    EXPECT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &count));
    return count;
}

TEST(NetworkChangeSourceTest, StartsAndStopsAgainAndAgainAndKeepsNoHandle) {
    int reports = 0;
    // The first start loads what stays loaded for the run.
    ASSERT_NE(MakeSystemNetworkChangeSource([&] { ++reports; }), nullptr);
    const DWORD handles = HandleCount();
    for (int i = 0; i < kStartsAndStops; ++i) {
        auto source = MakeSystemNetworkChangeSource([&] { ++reports; });
        ASSERT_NE(source, nullptr) << "start " << i;
        test::PumpPending();
    }
    EXPECT_LE(HandleCount(), handles + 2) << "a start and stop keeps no handle";
    EXPECT_EQ(reports, 0);
}

// Wine registers the notifications and never calls back (it does not watch
// the host's network for them); Windows calls back only on a real change.
// Either way nothing is reported while the network stays as it is, and no
// initial report comes.
TEST(NetworkChangeSourceTest, NothingIsReportedWhileTheNetworkStaysAsItIs) {
    int reports = 0;
    const auto source = MakeSystemNetworkChangeSource([&] { ++reports; });
    ASSERT_NE(source, nullptr);
    test::PumpFor(500ms);
    EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace tovrin::ui
