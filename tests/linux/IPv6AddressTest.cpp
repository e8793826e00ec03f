// The IPv6 address beside the IPv4 one, while ShowIPv6 is on: the real main
// window, tray icon and window menu under the offscreen platform, with one
// scripted address service on 127.0.0.1 and another on ::1.
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/ErrorDisplay.h"
#include "app/IPv6Refresh.h"
#include "app/Menus.h"
#include "app/ServiceHost.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "ui/Application.h"
#include "ui/UiTestSeam.h"
#include "settings/posix/RegistryDocument.h"
#include "tests/support/AddressService.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using test::AddressService;
using test::Loopback;
using ui::ForTesting::TrayProbe;
using ui::ForTesting::WindowMenuProbe;

// "IPv6: last refresh failed at HH:MM: <text>" with some time of day.
bool IsIPv6FailureLine(const std::string& line, const std::string& boxText) {
    const std::string prefix = "IPv6: last refresh failed at ";
    // The 7 is the length of a clock such as "14:05: ". Checking the total length first keeps the
    // indexing below in range and rules out text after the box's words.
    if (line.size() != prefix.size() + 7 + boxText.size() || line.substr(0, prefix.size()) != prefix) return false;
    const std::string clock = line.substr(prefix.size(), 7);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Tests for digits only, so a time such as 99:99 would pass too.
    return digit(clock[0]) && digit(clock[1]) && clock[2] == ':' && digit(clock[3]) && digit(clock[4]) &&
           clock.substr(5) == ": " && line.substr(prefix.size() + 7) == boxText;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // Replaces the first match only. Without a match the text comes back unchanged, and the
    // caller's comparison then shows the difference.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Two scripted services stand side by side, one for each family, and count what reaches them. A
// test writes the switches to the settings file, builds a Program over it and refreshes by Show,
// Timer1Timer or RefreshNow. Then it looks at the request counts, the memo, the tray's tooltip and
// the notices. The collected failures must stay empty, because an IPv6 failure belongs in the
// tooltip and not in a box.
class IPv6AddressTest : public test::WindowExtrasFixture {
protected:
    void SetUp() override {
        WindowExtrasFixture::SetUp();
        service6.SetBody("2001:db8::1\n");
    }

    // The window and its commands as the program makes them, over the
    // settings file (ServiceHost6 read from it, the test's service by default).
    struct Program {
        // The IPv6 host comes from the settings file, with the test's own service as the fallback,
        // and is looked up again for a refresh. A test can therefore point a running window at
        // another service by rewriting the file.
        explicit Program(IPv6AddressTest& test)
            : form([&test] { return test.host; }, test.Location()),
              commands(form, test.Location(), [this](const ChangeNoticeText& n) { notices.push_back(n); },
                       ServiceHostFrom(test.Location(), test.service6.Host(), kServiceHost6Value)) {
            ui::TApplication::Instance()->SetMainForm(form);
        }
        // Valid only while some extra is on; Extras() is null in a window started without
        // settings.
        [[nodiscard]] DesktopExtras& Extras() { return *commands.Extras(); }
        [[nodiscard]] std::string ToolTip() { return TrayProbe::ToolTip(Extras().Tray()); }
        // Comes before commands, whose callback writes to it, so it is there for as long as the
        // callback can be called.
        std::vector<ChangeNoticeText> notices;
        TForm1 form;
        WindowCommands commands;
    };

    AddressService service;
    AddressService service6{Loopback::IPv6};
    // Initialized from service, so it must be declared after it.
    std::string host = service.Host();
};

TEST_F(IPv6AddressTest, SwitchedOffNothingGoesToTheIPv6Service) {
    // The switch is on only for the value 1; a 2 counts as off.
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000002\r\n");
    Program program(*this);
    program.form.Show();
    program.form.RefreshNow();
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(program.ToolTip(), "10.0.0.1");
    EXPECT_FALSE(TrayProbe::ItemVisible(program.Extras().Tray(), Id(TrayItem::CopyIPv6Address)));
    EXPECT_FALSE(TrayProbe::ItemChecked(program.Extras().Tray(), Id(TrayItem::ShowIPv6)));
    EXPECT_FALSE(WindowMenuProbe::ItemChecked(program.commands.Menu(), Id(WindowItem::ShowIPv6)));
    // Counts connections rather than requests, so that opening one without sending anything would
    // show up too.
    EXPECT_EQ(service6.Connections(), 0) << "the IPv6 service saw nothing";
    EXPECT_TRUE(failures.empty());
}

TEST_F(IPv6AddressTest, EachRefreshAsksOverIPv6TooWithTheSameRequest) {
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"NotifyOnChange\"=dword:00000001\r\n"
                        "\"ShowIPv6\"=dword:00000001\r\n");
    Program program(*this);
    DesktopExtras& extras = program.Extras();
    EXPECT_TRUE(TrayProbe::ItemChecked(extras.Tray(), Id(TrayItem::ShowIPv6)));
    EXPECT_TRUE(TrayProbe::ItemVisible(extras.Tray(), Id(TrayItem::CopyIPv6Address)));
    EXPECT_EQ(TrayProbe::ItemText(extras.Tray(), Id(TrayItem::CopyIPv6Address)), "Copy IPv6 address");
    // The item appears with the switch, but it stays grey until a first address has arrived.
    EXPECT_FALSE(TrayProbe::ItemEnabled(extras.Tray(), Id(TrayItem::CopyIPv6Address))) << "nothing to copy yet";

    program.form.Show();
    EXPECT_EQ(service.Requests(), 1);
    EXPECT_EQ(service6.Requests(), 1);
    // The two requests must match byte for byte once the IPv4 host is replaced by the IPv6 one.
    // Only the first match is replaced, so a host in a second place would fail the test.
    EXPECT_EQ(service6.Received(), Replaced(service.Received(), service.Host(), service6.Host()));
    EXPECT_EQ(program.form.Memo.Text(), "10.0.0.1\n") << "the IPv6 reply never reaches the window";
    EXPECT_EQ(program.ToolTip(), "10.0.0.1\n2001:db8::1");
    EXPECT_TRUE(TrayProbe::ItemEnabled(extras.Tray(), Id(TrayItem::CopyIPv6Address)));

    service6.SetBody("2001:db8::2\n");
    program.form.Timer1Timer(nullptr);
    program.form.RefreshNow();
    // One request each for the show, the timer and RefreshNow.
    EXPECT_EQ(service6.Requests(), 3);
    EXPECT_EQ(program.ToolTip(), "10.0.0.1\n2001:db8::2");
    // Two refreshes saw the new address but only the first was a change, and the very first
    // address at the show gave no notice.
    EXPECT_EQ(program.notices,
              (std::vector<ChangeNoticeText>{{"Public IP address changed", "From 2001:db8::1 to 2001:db8::2"}}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(IPv6AddressTest, AFailureMarksOnlyTheTrayUntilAnIPv6RefreshSucceeds) {
    // Finds a port that refuses: the server gets a port, the number is read, and the server is
    // gone when the lambda returns. A fixed number might belong to some other program.
    const std::uint16_t refusing = [] {
        const test::ScriptedServer gone([](test::ServerConnection&) {}, Loopback::IPv6);
        return gone.Port();
    }();
    const struct {
        const char* what;
        std::string serviceHost6;  // empty: the IPv6 service answers with an error
        std::string boxText;       // as a box would show it, on one line
    } cases[] = {
        {"an error reply", "", "HTTP/1.1 500 Oops."},
        {"a refused connection", "[::1]:" + std::to_string(refusing), "Socket Error # 10061 Connection refused."},
        // An IPv4 address names no IPv6 one: the resolver's "no data" (11004), which has no words.
        {"an IPv4 address as the service", service.Host(), "Socket Error # 11004 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written without ServiceHost6, so the case starts with the working service and not with
        // the host of the case before.
        WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n");
        service6.SetFailing(false);
        Program program(*this);
        program.form.Show();
        ASSERT_EQ(program.ToolTip(), "10.0.0.1\n2001:db8::1");

        if (c.serviceHost6.empty()) {
            service6.SetFailing(true);
        } else {
            // The program is already running; the next refresh must pick up the new host by
            // itself.
            WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n\"ServiceHost6\"=\"" +
                                c.serviceHost6 + "\"\r\n");
        }
        // Changes the IPv4 address in the same refresh in which IPv6 fails, to show that the one
        // does not hold back the other.
        service.SetBody("10.0.0.2\n");
        program.form.Timer1Timer(nullptr);
        EXPECT_TRUE(failures.empty()) << "no box";
        EXPECT_EQ(program.form.Memo.Text(), "10.0.0.2\n") << "the IPv4 reply still reaches the window";
        const std::string tip = program.ToolTip();
        // The last known IPv6 address stays in the tooltip, and the failure goes on a line below
        // it.
        const std::string addresses = "10.0.0.2\n2001:db8::1\n";
        EXPECT_EQ(tip.substr(0, addresses.size()), addresses) << tip;
        // substr throws when it starts past the end. The min turns a tooltip that is too short
        // into an empty line, which fails the check below with the tooltip printed.
        const std::string line = tip.substr(std::min(tip.size(), addresses.size()));
        EXPECT_TRUE(IsIPv6FailureLine(line, c.boxText)) << tip;

        service6.SetFailing(false);
        WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n");
        // Back at the working service with the same address as before, so the only difference is
        // the missing mark.
        program.form.RefreshNow();
        EXPECT_EQ(program.ToolTip(), "10.0.0.2\n2001:db8::1") << "a success clears the mark";
        service.SetBody("10.0.0.1\n");
    }
}

// An IPv6 service that accepts and then stalls or drips cannot hold the
// window: the IPv6 fetch ends at its whole-fetch limit, the window shows
// with the IPv4 address, and only the tray's IPv6 line is marked.
TEST_F(IPv6AddressTest, AStallingOrDrippingIPv6ServiceLeavesTheWindowPromptAndMarksTheTray) {
    const struct {
        const char* what;
        std::function<void(test::ServerConnection&)> misbehave;
    } cases[] = {
        {"a stall after the request", [](test::ServerConnection& peer) { (void)peer.WaitForClientClose(); }},
        {"a dripping reply",
         [](test::ServerConnection& peer) {
             // One character at a time, half a second apart. The reply has 51 characters and would
             // take about 25 seconds, and data keeps arriving, so a limit on silence alone would
             // not end the fetch.
             for (const char c : std::string("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n2001:db8::2\n")) {
                 // Leaves as soon as the client has gone, so the server does not go on dripping to
                 // nobody.
                 if (!peer.Send(std::string(1, c)) || peer.WaitForClientClose(std::chrono::milliseconds(500))) return;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the Program, so it outlives the window that talks to it, and inside the
        // loop, so its reference to c stays valid.
        test::ScriptedServer broken(
            [&c](test::ServerConnection& peer) {
                // An empty head means that the client left without a request, and then there is
                // nothing to misbehave about.
                if (!peer.ReadRequestHead().empty()) c.misbehave(peer);
            },
            Loopback::IPv6);
        WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n\"ServiceHost6\"=\"" +
                            broken.HostAndPort() + "\"\r\n");
        Program program(*this);
        // A steady clock, so that a change of the system's time cannot spoil the measurement.
        const auto start = std::chrono::steady_clock::now();
        // The first refresh runs within this call, which is why the time around it shows how long
        // the window was held up.
        program.form.Show();
        // Well within the half minute any fetch may wait for data.
        EXPECT_LT(std::chrono::steady_clock::now() - start, IPv6Refresh::kWholeFetchLimit + std::chrono::seconds(5));
        EXPECT_TRUE(program.form.Widget()->isVisible());
        EXPECT_EQ(program.form.Memo.Text(), "10.0.0.1\n");
        EXPECT_TRUE(failures.empty()) << "no box";
        const std::string tip = program.ToolTip();
        const std::string address = "10.0.0.1\n";
        EXPECT_EQ(tip.substr(0, address.size()), address) << tip;
        // No IPv6 address has arrived in this run, so the failure line follows directly on the
        // IPv4 address.
        EXPECT_TRUE(IsIPv6FailureLine(tip.substr(std::min(tip.size(), address.size())), "Read Timeout.")) << tip;
    }
}

TEST_F(IPv6AddressTest, AReplyThatIsNoAddressIsToldOnceAndNeverCopied) {
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"NotifyOnChange\"=dword:00000001\r\n"
                        "\"ShowIPv6\"=dword:00000001\r\n");
    Program program(*this);
    program.form.Show();
    // A good address came first, at the show, so the checks below also prove that it is no longer
    // offered.
    service6.SetBody("<html>Sign in</html>");
    program.form.Timer1Timer(nullptr);
    program.form.Timer1Timer(nullptr);
    EXPECT_EQ(program.ToolTip(), "10.0.0.1\nnot an address");
    // Disabled although 2001:db8::1 was known before: after such a reply neither the old address
    // nor the page's text can be copied.
    EXPECT_FALSE(TrayProbe::ItemEnabled(program.Extras().Tray(), Id(TrayItem::CopyIPv6Address)));
    // The second refresh gets the same reply and adds no notice.
    EXPECT_EQ(program.notices, (std::vector<ChangeNoticeText>{{"The service's reply is not an address",
                                                               "<html>Sign in</html>"}}));
    EXPECT_TRUE(failures.empty());
}

// ServiceHost6 takes the forms ServiceHost takes, and "[address]:port"; a bad
// one is told in the tray's IPv6 line in the words ServiceHost's box uses,
// naming ServiceHost6.
TEST_F(IPv6AddressTest, ServiceHost6FormsAndBadFormsToldAsServiceHostsAre) {
    // Searches from the end because the address has colons of its own: in "[::1]:8080" the last
    // one is at 5, and the text from 6 on is "8080".
    const std::string port = service6.Host().substr(service6.Host().rfind(':') + 1);
    // Three ways to write the same endpoint. The name must be resolved to its IPv6 address, as the
    // service listens only there.
    for (const std::string& good : {"localhost:" + port, "[::1]:" + port, "[0:0::1]:" + port}) {
        SCOPED_TRACE(good);
        WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n\"ServiceHost6\"=\"" + good +
                            "\"\r\n");
        // The service counts across the cases, so each one is measured from where the last ended.
        const int before = service6.Requests();
        Program program(*this);
        program.form.Show();
        EXPECT_EQ(service6.Requests(), before + 1);
        EXPECT_EQ(program.ToolTip(), "10.0.0.1\n2001:db8::1");
    }
    // In turn: a port below the range, one above it, one that is no number, an empty one, and a
    // bracket that is not closed.
    for (const char* bad : {"[::1]:0", "[::1]:65536", "[::1]:http", "localhost:", "[::1"}) {
        SCOPED_TRACE(bad);
        // What ServiceHost's box says for the same text.
        WriteApplicationKey(std::string("\"ServiceHost\"=\"") + bad + "\"\r\n");
        std::optional<std::string> boxText;
        try {
            TForm1 form(ServiceHostFrom(Location(), service.Host()), Location());
            // Called directly on a window that was not shown, so the exception arrives here and
            // can be turned into the box's words without a box.
            form.Timer1Timer(nullptr);
        } catch (...) {
            boxText = ErrorBoxTextOf(std::current_exception());
        }
        // The text is dereferenced below, so a form that is accepted has to stop the test here.
        ASSERT_TRUE(boxText.has_value());

        WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n\"ServiceHost6\"=\"" +
                            std::string(bad) + "\"\r\n");
        Program program(*this);
        // Emptied just before the show, so that what is checked next comes from this refresh.
        failures.clear();
        program.form.Show();
        EXPECT_TRUE(failures.empty());
        const std::string tip = program.ToolTip();
        ASSERT_TRUE(tip.starts_with("10.0.0.1\n")) << tip;
        // Only the name of the setting may differ between the two messages.
        const std::string told = Replaced(*boxText, "ServiceHost:", "ServiceHost6:");
        EXPECT_TRUE(IsIPv6FailureLine(tip.substr(9), told)) << tip << " / " << told;
    }
}

TEST_F(IPv6AddressTest, TheSwitchFromEitherMenuIsWrittenBackAndStartsTheFetch) {
    Program program(*this);
    // Nothing is switched on yet, so there are no extras, and the window's own menu is the only
    // way to the switch.
    EXPECT_EQ(program.commands.Extras(), nullptr);
    EXPECT_EQ(WindowMenuProbe::ItemText(program.commands.Menu(), Id(WindowItem::ShowIPv6)), "IPv6 address");
    WindowMenuProbe::Click(program.commands.Menu(), Id(WindowItem::ShowIPv6));
    EXPECT_EQ(Store().ReadValue("", "ShowIPv6"), settings::DwordData(1));
    // The click creates the extras in the running window, without a restart.
    ASSERT_NE(program.commands.Extras(), nullptr);
    EXPECT_TRUE(WindowMenuProbe::ItemChecked(program.commands.Menu(), Id(WindowItem::ShowIPv6)));
    program.form.Show();
    EXPECT_EQ(service6.Requests(), 1);

    TrayProbe::Click(program.Extras().Tray(), Id(TrayItem::ShowIPv6));
    // Switching off writes a 0 and does not remove the value.
    EXPECT_EQ(Store().ReadValue("", "ShowIPv6"), settings::DwordData(0));
    EXPECT_FALSE(WindowMenuProbe::ItemChecked(program.commands.Menu(), Id(WindowItem::ShowIPv6)));
    // The extras are still there after the switch is off; only the IPv6 item is hidden.
    EXPECT_FALSE(TrayProbe::ItemVisible(program.Extras().Tray(), Id(TrayItem::CopyIPv6Address)));
    program.form.RefreshNow();
    EXPECT_EQ(service6.Requests(), 1) << "switched off, no more IPv6 requests";
    EXPECT_EQ(TrayProbe::ToolTip(program.Extras().Tray()), "10.0.0.1");
}

}  // namespace
}  // namespace tovrin::app
