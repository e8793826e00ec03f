// Refresh on network change against the kernel's own notifications: each
// test runs in a network namespace of its own, where it brings up the
// loopback interface for its address service and then adds an interface
// with an address, the burst of changes a network coming up makes. The
// host's network is neither seen nor touched. Making a namespace takes root
// (or CAP_SYS_ADMIN); without it the tests are skipped.
#include <gtest/gtest.h>

#include <sched.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/IPv6Refresh.h"
#include "app/NetworkChangeRule.h"
#include "app/ServiceHost.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "platform/posix/RouteChangeSocket.h"
#include "ui/Application.h"
#include "ui/NetworkChanges.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using namespace std::chrono_literals;

// Past the settling delay, with room for a busy machine; a hang guard, not a measure.
constexpr auto kFetchLimit = kNetworkSettlingDelay + 10s;

// `ip` with these arguments, in the test's namespace; true when it succeeded.
bool Ip(const std::string& arguments) {
    return std::system(("ip " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

class NetworkNamespaceTest : public test::WindowExtrasFixture {
protected:
    void SetUp() override {
        test::WindowExtrasFixture::SetUp();
        // The calling thread, and every thread and process it starts from
        // now on, is in the new namespace: the address service's socket, the
        // window's fetches and the `ip` commands alike.
        if (::unshare(CLONE_NEWNET) != 0) {
            GTEST_SKIP() << "no network namespace of its own could be made (unshare: " << std::strerror(errno)
                         << "); run as root to test against the kernel's notifications";
        }
        ASSERT_TRUE(Ip("link set lo up")) << "ip (iproute2) is needed to change the namespace's network";
    }

    // A new interface, up, with an address: first of the kinds this kernel
    // makes (a dummy, else a veth pair, else a bridge).
    static void BringUpAnInterface() {
        const bool made = Ip("link add tovrin0 type dummy") || Ip("link add tovrin0 type veth peer name tovrin1") ||
                          Ip("link add tovrin0 type bridge");
        ASSERT_TRUE(made) << "the kernel makes no dummy, veth or bridge interface";
        ASSERT_TRUE(Ip("addr add 192.0.2.1/24 dev tovrin0"));
        ASSERT_TRUE(Ip("link set tovrin0 up"));
    }
};

TEST_F(NetworkNamespaceTest, TheRouteSocketHearsAnAddressComeAndNothingBefore) {
    platform::RouteChangeSocket socket;
    ASSERT_TRUE(socket.Valid());
    EXPECT_FALSE(socket.Drain()) << "a quiet namespace reports nothing";
    BringUpAnInterface();
    EXPECT_TRUE(socket.Drain());
    EXPECT_FALSE(socket.Drain()) << "drained";
}

TEST_F(NetworkNamespaceTest, TheSystemSourceReportsFromTheEventLoop) {
    int reports = 0;
    const auto source = ui::MakeSystemNetworkChangeSource([&] { ++reports; });
    ASSERT_NE(source, nullptr);
    test::PumpFor(200ms);
    EXPECT_EQ(reports, 0);
    BringUpAnInterface();
    EXPECT_TRUE(test::PumpUntil([&] { return reports > 0; }));
}

// The whole program's road: the switch read from the settings file, the
// kernel's burst of changes, one fetch after the settling delay.
TEST_F(NetworkNamespaceTest, AnInterfaceComingUpFetchesOnceAfterSettling) {
    test::AddressService service;
    WriteApplicationKey("\"RefreshOnNetworkChange\"=dword:00000001\r\n");
    TForm1 form([&] { return service.Host(); }, Location());
    const WindowCommands commands(form, Location());
    ui::TApplication::Instance()->SetMainForm(form);
    form.Show();
    ASSERT_EQ(service.Requests(), 1);
    ASSERT_NE(commands.Extras(), nullptr);
    ASSERT_TRUE(commands.Extras()->FollowsNetworkChanges());
    test::PumpFor(kNetworkSettlingDelay + 500ms);
    ASSERT_EQ(service.Requests(), 1) << "bringing up lo before the watch reported nothing to it";

    service.SetBody("192.0.2.1\n");
    const auto changed = NetworkChangeRule::Clock::now();
    BringUpAnInterface();
    ASSERT_TRUE(test::PumpUntil([&] { return service.Requests() == 2; }, kFetchLimit));
    EXPECT_GE(NetworkChangeRule::Clock::now() - changed, kNetworkSettlingDelay);
    EXPECT_EQ(form.Memo.Text(), "192.0.2.1\n");
    test::PumpFor(kNetworkSettlingDelay + 1s);
    EXPECT_EQ(service.Requests(), 2) << "one fetch for the whole burst";
    EXPECT_TRUE(failures.empty());
}

// A broken IPv6 path, as home and hotel networks often have: the route to
// the IPv6 service leads where every packet is dropped unheard, so the
// connect hears nothing. The window shows with the IPv4 address before the
// IPv6 fetch of the first show begins; that fetch gives up at its
// whole-fetch limit, and only the tray's IPv6 line is marked.
TEST_F(NetworkNamespaceTest, ABlackHoledIPv6RouteLeavesTheWindowPromptAndMarksTheTray) {
    // A dummy interface drops what it is given; else a veth pair whose far
    // end drops what is sent to a gateway that no interface is.
    if (Ip("link add tovrin0 type dummy")) {
        ASSERT_TRUE(Ip("-6 addr add 2001:db8::1/64 dev tovrin0 nodad"));
        ASSERT_TRUE(Ip("link set tovrin0 up"));
        ASSERT_TRUE(Ip("-6 route add 2001:db8:dead::/64 dev tovrin0"));
    } else if (Ip("link add tovrin0 type veth peer name tovrin1")) {
        ASSERT_TRUE(Ip("-6 addr add 2001:db8::1/64 dev tovrin0 nodad"));
        ASSERT_TRUE(Ip("link set tovrin1 up"));
        ASSERT_TRUE(Ip("link set tovrin0 up"));
        ASSERT_TRUE(Ip("-6 neigh add 2001:db8::2 lladdr 02:00:00:00:00:02 dev tovrin0 nud permanent"));
        ASSERT_TRUE(Ip("-6 route add 2001:db8:dead::/64 via 2001:db8::2 dev tovrin0"));
    } else {
        GTEST_SKIP() << "the kernel makes neither a dummy nor a veth interface";
    }
    test::AddressService service;
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n");
    TForm1 form([&] { return service.Host(); }, Location());
    const WindowCommands commands(form, Location(), nullptr,
                                  ServiceHostFrom(Location(), "[2001:db8:dead::1]:80", kServiceHost6Value));
    ui::TApplication::Instance()->SetMainForm(form);
    const auto start = std::chrono::steady_clock::now();
    form.Show();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the window waits for IPv4 alone";
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n");
    ASSERT_NE(commands.Extras(), nullptr);
    const auto toolTip = [&] { return ui::ForTesting::TrayProbe::ToolTip(commands.Extras()->Tray()); };
    EXPECT_EQ(toolTip(), "10.0.0.1") << "the IPv6 fetch comes after the show";
    // The system's own connect attempt would last minutes.
    EXPECT_TRUE(test::PumpUntil([&] { return toolTip() != "10.0.0.1"; }, IPv6Refresh::kWholeFetchLimit + 5s));
    EXPECT_TRUE(failures.empty()) << "no box";
    const std::string tip = toolTip();
    const std::string mark = "IPv6: last refresh failed at ";
    EXPECT_EQ(tip.rfind("10.0.0.1\n" + mark, 0), 0U) << tip;
    EXPECT_TRUE(tip.ends_with(": Socket Error # 10060 Connection timed out.")) << tip;
}

}  // namespace
}  // namespace tovrin::app
