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

#include "app/NetworkChangeRule.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "platform/posix/RouteChangeSocket.h"
#include "platform/ui/Application.h"
#include "platform/ui/NetworkChanges.h"
#include "platform/ui/UiTestSeam.h"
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

}  // namespace
}  // namespace tovrin::app
