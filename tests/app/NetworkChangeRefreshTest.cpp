// Refresh on network change, wired to the real main window on every port:
// the network's reports come from a scripted source, the fetches go to a
// scripted address service on loopback, and the waits are the real ones.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/ErrorDisplay.h"
#include "app/Menus.h"
#include "app/NetworkChangeRefresh.h"
#include "app/NetworkChangeRule.h"
#include "app/ServiceHostChoice.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "ui/Dispatch.h"
#include "ui/MessageBox.h"
#include "ui/Timer.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScriptedNetwork.h"

namespace tovrin::app {
namespace {

using namespace std::chrono_literals;
using ui::ForTesting::TimerProbe;

// Past the settling delay, with room for a busy machine; a hang guard, not a measure.
constexpr auto kFetchLimit = kNetworkSettlingDelay + 10s;

class NetworkChangeRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetFailureReporter([this](const void*, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Exception& e) {
                failures.push_back(e.Message());
            }
        });
        form.Show();
        ASSERT_EQ(service.Requests(), 1);
    }
    void TearDown() override {
        ui::ForTesting::SetModalBoxObserver(nullptr);
        ui::SetFailureReporter(nullptr);
    }

    test::AddressService service;
    test::ScriptedNetwork network;
    TForm1 form{[this] { return service.Host(); }};
    std::vector<std::string> failures;
};

TEST_F(NetworkChangeRefreshTest, ABurstOfChangesFetchesOnceAfterSettlingAndTheTimerKeepsItsPhase) {
    DesktopExtras extras(form, std::nullopt, OptIns{.refreshOnNetworkChange = true}, [](const ChangeNoticeText&) {},
                         nullptr, network.Maker());
    // With the switch on, the constructor makes the watch at once; without a live watch the
    // reports below would reach nobody.
    ASSERT_TRUE(network.Live());
    const auto phase = TimerProbe::Phase(form.Timer1);
    service.SetBody("10.0.0.2\n");

    // Read before the first report, so the measured time cannot come out shorter than the delay
    // from that report to the fetch.
    const auto reported = NetworkChangeRule::Clock::now();
    for (int i = 0; i < 5; ++i) network.Report();
    ASSERT_TRUE(test::PumpUntil([&] { return service.Requests() == 2; }, kFetchLimit));
    EXPECT_GE(NetworkChangeRule::Clock::now() - reported, kNetworkSettlingDelay) << "not before the settling delay";
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\n");

    // Longer than one more settling delay, so a fetch timed by a later report of the burst would
    // have come by now.
    test::PumpFor(kNetworkSettlingDelay + 500ms);
    EXPECT_EQ(service.Requests(), 2) << "one fetch for the whole burst";
    EXPECT_EQ(TimerProbe::Phase(form.Timer1), phase) << "the next tick comes when it would have";
    EXPECT_EQ(TimerProbe::Interval(form.Timer1), 300000u);
    EXPECT_TRUE(failures.empty());
}

TEST_F(NetworkChangeRefreshTest, AFailedFetchGoesToTheErrorDisplayAsAFailedTickDoes) {
    DesktopExtras extras(form, std::nullopt, OptIns{.refreshOnNetworkChange = true}, [](const ChangeNoticeText&) {},
                         nullptr, network.Maker());
    service.SetFailing(true);
    network.Report();
    // Waits for the failure and not for the request count, which can reach 2 before the error has
    // come back to the window.
    ASSERT_TRUE(test::PumpUntil([&] { return !failures.empty(); }, kFetchLimit));
    EXPECT_EQ(failures, std::vector<std::string>{"HTTP/1.1 500 Oops"});
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n");
}

// While the service refuses and the network keeps changing, the refreshes
// of the changes come every rest period; the box the first one opened says
// what each of the others would, so they open none while it is open.
TEST_F(NetworkChangeRefreshTest, RefreshesOfChangesOpenNoSecondBoxForTheSameFailure) {
    InstallErrorDisplay();
    std::vector<std::string> boxes;
    ui::ForTesting::SetModalBoxObserver(
        [&](ui::ForTesting::ModalBox box) { boxes.push_back(test::WatchedBox(box).Description()); });
    TForm1 refused([] { return ServiceHostChoice("127.0.0.1:9"); });
    int fetches = 0;
    NetworkChangeRefresh watch(
        [&] {
            ++fetches;
            refused.RefreshNow();
        },
        network.Maker());
    // The changes go on inside the box's own loop, as the system's would.
    ui::TTimer changes;
    changes.SetInterval(250);
    changes.SetOnTimer([&] {
        if (fetches < 2) {
            network.Report();
            return;
        }
        changes.SetInterval(0);
        ui::CloseModalBoxes();
    });
    ASSERT_TRUE(test::PumpUntil([&] { return fetches >= 2 && ui::OpenModalBoxes() == 0; },
                                kNetworkSettlingDelay + kNetworkRestPeriod + 20s));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("|Socket Error # 10061\r\nConnection refused."), std::string::npos) << boxes[0];
}

// Off, nothing watches the network; the switch in either menu makes the
// watch and ends it again.
TEST_F(NetworkChangeRefreshTest, OnlyTheSwitchOnMakesAWatchAndEitherMenuFlipsIt) {
    {
        DesktopExtras extras(form, std::nullopt, OptIns{.notifyOnChange = true, .trayIcon = true},
                             [](const ChangeNoticeText&) {}, nullptr, network.Maker());
        EXPECT_EQ(network.Made(), 0) << "the other switches make no watch";
    }
    WindowCommands commands(form, std::nullopt, [](const ChangeNoticeText&) {}, nullptr, network.Maker());
    EXPECT_EQ(commands.Extras(), nullptr);
    EXPECT_EQ(network.Made(), 0);

    ui::ForTesting::WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::NetworkRefresh));
    ASSERT_NE(commands.Extras(), nullptr);
    EXPECT_EQ(network.Made(), 1);
    EXPECT_TRUE(network.Live());
    EXPECT_TRUE(ui::ForTesting::TrayProbe::ItemChecked(commands.Extras()->Tray(), Id(TrayItem::NetworkRefresh)));
    EXPECT_FALSE(commands.Extras()->Tray().Visible()) << "the tray icon keeps its own switch";

    ui::ForTesting::TrayProbe::Click(commands.Extras()->Tray(), Id(TrayItem::NetworkRefresh));
    EXPECT_FALSE(network.Live());
    EXPECT_FALSE(ui::ForTesting::WindowMenuProbe::ItemChecked(commands.Menu(), Id(WindowItem::NetworkRefresh)));
    network.Report();
    test::PumpFor(kNetworkSettlingDelay + 500ms);
    EXPECT_EQ(service.Requests(), 1) << "nothing fetched once it is off";
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace tovrin::app
