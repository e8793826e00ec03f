// What the tray icon tells of the address beyond the address itself: a
// failed refresh (in its tooltip and a dimmed icon, until one succeeds), a
// reply that is no address, and its "Refresh now". The real main window and
// tray icon under the offscreen platform, against a scripted address service
// on loopback.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/Menus.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "ui/Application.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using ui::ForTesting::TrayProbe;

// Every pixel that shows is gray (red, green and blue alike).
bool AllGray(const std::vector<std::uint32_t>& pixels) {
    for (const std::uint32_t pixel : pixels) {
        const std::uint32_t red = (pixel >> 16) & 0xFF;
        const std::uint32_t green = (pixel >> 8) & 0xFF;
        const std::uint32_t blue = pixel & 0xFF;
        if ((pixel >> 24) != 0 && (red != green || green != blue)) return false;
    }
    return !pixels.empty();
}

// "last refresh failed at HH:MM: <text>" with some time of day.
bool IsFailureLine(const std::string& line, const std::string& boxText) {
    const std::string prefix = "last refresh failed at ";
    if (line.size() != prefix.size() + 7 + boxText.size() || line.substr(0, prefix.size()) != prefix) return false;
    const std::string clock = line.substr(prefix.size(), 7);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(clock[0]) && digit(clock[1]) && clock[2] == ':' && digit(clock[3]) && digit(clock[4]) &&
           clock.substr(5) == ": " && line.substr(prefix.size() + 7) == boxText;
}

class TrayStateTest : public test::WindowExtrasFixture {
protected:
    struct Window {
        Window(TrayStateTest& test, OptIns switches)
            : form([&test] { return test.host; }, test.Location()),
              extras(form, test.Location(), switches, [this](const ChangeNoticeText& n) { notices.push_back(n); }) {
            ui::TApplication::Instance()->SetMainForm(form);
        }
        [[nodiscard]] std::string ToolTip() { return TrayProbe::ToolTip(extras.Tray()); }
        std::vector<ChangeNoticeText> notices;
        TForm1 form;
        DesktopExtras extras;
    };

    test::AddressService service;
    std::string host = service.Host();
};

TEST_F(TrayStateTest, AFailedRefreshMarksTheTrayUntilARefreshSucceeds) {
    const std::uint16_t refusing = [] {
        const test::ScriptedServer gone([](test::ServerConnection&) {});
        return gone.Port();
    }();
    const struct {
        const char* what;
        std::string failingHost;   // empty: the service answers with an error
        std::string boxText;       // as the failure's box shows it, on one line
    } cases[] = {
        {"an error reply", "", "HTTP/1.1 500 Oops."},
        {"a refused connection", "127.0.0.1:" + std::to_string(refusing), "Socket Error # 10061 Connection refused."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host = service.Host();
        Window window(*this, {.notifyOnChange = false, .trayIcon = true});
        window.form.Show();
        const std::vector<std::uint32_t> own = TrayProbe::IconPixels(window.extras.Tray());
        ASSERT_FALSE(AllGray(own)) << "the program's icon has colours";

        if (c.failingHost.empty()) {
            service.SetFailing(true);
        } else {
            host = c.failingHost;
        }
        EXPECT_THROW(window.form.Timer1Timer(nullptr), Exception);
        const std::string tip = window.ToolTip();
        EXPECT_EQ(tip.substr(0, 9), "10.0.0.1\n") << "the last address stays above the failure";
        EXPECT_TRUE(IsFailureLine(tip.substr(9), c.boxText)) << tip;
        const std::vector<std::uint32_t> dimmed = TrayProbe::IconPixels(window.extras.Tray());
        EXPECT_EQ(dimmed.size(), own.size());
        EXPECT_TRUE(AllGray(dimmed));

        EXPECT_THROW(window.form.Timer1Timer(nullptr), Exception);
        EXPECT_TRUE(IsFailureLine(window.ToolTip().substr(9), c.boxText)) << "still marked after the next failure";

        service.SetFailing(false);
        host = service.Host();
        window.form.Timer1Timer(nullptr);
        EXPECT_EQ(window.ToolTip(), "10.0.0.1") << "a success clears the mark";
        EXPECT_EQ(TrayProbe::IconPixels(window.extras.Tray()), own);
    }
}

TEST_F(TrayStateTest, RefreshNowInTheTrayMenuFetchesOnceAndItsFailureMarksTheTray) {
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    window.form.Show();
    EXPECT_EQ(TrayProbe::ItemText(window.extras.Tray(), Id(TrayItem::RefreshNow)), "Refresh now");
    const auto phase = ui::ForTesting::TimerProbe::Phase(window.form.Timer1);
    service.SetBody("10.0.0.2\n");
    TrayProbe::Click(window.extras.Tray(), Id(TrayItem::RefreshNow));
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(window.form.Memo.Text(), "10.0.0.2\n");
    EXPECT_EQ(window.ToolTip(), "10.0.0.2");

    service.SetFailing(true);
    TrayProbe::Click(window.extras.Tray(), Id(TrayItem::RefreshNow));
    EXPECT_EQ(failures, std::vector<std::string>{"HTTP/1.1 500 Oops"});
    EXPECT_TRUE(IsFailureLine(window.ToolTip().substr(9), "HTTP/1.1 500 Oops.")) << window.ToolTip();
    EXPECT_EQ(ui::ForTesting::TimerProbe::Phase(window.form.Timer1), phase);
}

// A captive portal's login page comes as a success: the window shows it as
// it came, the tray does not take it for an address.
TEST_F(TrayStateTest, APageThatIsNoAddressGivesOneNoticeAndNoAddressToTheTray) {
    const std::string page = "<html><head><title>Hotel WiFi - Sign in</title></head></html>\n";
    Window window(*this, {.notifyOnChange = true, .trayIcon = true});
    window.form.Show();
    service.SetBody(page);
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(window.form.Memo.Text(), page);
    EXPECT_EQ(window.ToolTip(), "not an address");
    EXPECT_FALSE(TrayProbe::ItemEnabled(window.extras.Tray(), Id(TrayItem::CopyAddress)));
    window.form.Timer1Timer(nullptr);
    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(window.notices,
              (std::vector<ChangeNoticeText>{
                  {"The service's reply is not an address", "<html><head><title>Hotel WiFi - Sign in</title></head></html>"},
                  {"Public IP address changed", "From 10.0.0.1 to 10.0.0.2"}}));
    EXPECT_EQ(window.ToolTip(), "10.0.0.2");
    EXPECT_TRUE(TrayProbe::ItemEnabled(window.extras.Tray(), Id(TrayItem::CopyAddress)));
}

}  // namespace
}  // namespace tovrin::app
