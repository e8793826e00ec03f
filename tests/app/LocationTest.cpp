// Where the address is, on every port: with ShowLocation on, each new address
// (the first of the run included) is asked of the location service once,
// before the tooltip and the change notice tell of it, and never at the
// periodic refreshes of the same address; with it off the location service
// hears nothing. The real main window and tray icon, scripted loopback
// services for the address and the location, settings in a scratch store,
// notices and failures recorded.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/Menus.h"
#include "app/OptInSwitches.h"
#include "app/ServiceHost.h"
#include "app/SettingsWindow.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "settings/RegistryData.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchStore.h"
#include "tests/support/ScriptedServer.h"

namespace tovrin::app {
namespace {

using ui::ForTesting::TrayProbe;

constexpr const char* kIpinfoAnswer =
    R"({"ip":"10.0.0.1","city":"Stockholm","region":"Stockholm","country":"SE","org":"AS64500 Example Net"})";
constexpr const char* kIpApiAnswer =
    R"({"status":"success","country":"Sweden","regionName":"Stockholm County","city":"Stockholm",)"
    R"("isp":"Example","as":"AS64501 Office VPN","query":"10.0.0.2"})";

class LocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetFailureReporter(
            [this](const void*, std::exception_ptr failure) { failures.push_back(test::RaisedBy(failure).message); });
        location.SetBody(kIpinfoAnswer);
    }
    void TearDown() override {
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    // The settings with the tray icon and the notices on, ShowLocation as
    // given, and LocationService as given (the loopback service's
    // "/json/{address}" unless told otherwise).
    SettingsLocation Settings(bool showLocation, std::optional<std::string> locationService = std::nullopt) {
        store.Plant("", kTrayIconValue, settings::DwordData(1));
        store.Plant("", kNotifyOnChangeValue, settings::DwordData(1));
        if (showLocation) store.Plant("", kShowLocationValue, settings::DwordData(1));
        const std::string named = locationService.value_or("http://" + location.Host() + "/json/{address}");
        store.Store().WriteStrings("", {{kLocationServiceValue, named}});
        return {store.File(), store.ApplicationKey()};
    }

    struct Window {
        Window(LocationTest& test, const SettingsLocation& settings)
            : form([&test] { return test.service.Host(); }, settings),
              commands(form, settings, [this](const ChangeNoticeText& n) { notices.push_back(n); }) {}
        [[nodiscard]] DesktopExtras& Extras() const { return *commands.Extras(); }
        [[nodiscard]] std::string ToolTip() const { return TrayProbe::ToolTip(Extras().Tray()); }
        std::vector<ChangeNoticeText> notices;
        TForm1 form;
        WindowCommands commands;
    };

    test::ScratchStore store;
    test::AddressService service;
    test::AddressService location;
    std::vector<std::string> failures;
};

// The settings window shows where the address is, as the last lookup found it.
TEST_F(LocationTest, TheSettingsWindowShowsWhereTheAddressIs) {
    using ui::ForTesting::WindowMenuProbe;
    using Probe = ForTesting::SettingsWindowProbe;
    Window window(*this, Settings(true));
    window.form.Show();
    WindowMenuProbe::Click(window.commands.Menu(), Id(WindowItem::Settings));
    EXPECT_EQ(Probe::LocationNow(), "Stockholm, SE, AS64500 Example Net");
    Probe::ClickCancel();
}

TEST_F(LocationTest, EachNewAddressIsAskedOnceAndTheTooltipAndTheNoticeTellWhereItIs) {
    Window window(*this, Settings(true));
    window.form.Show();
    EXPECT_EQ(location.Requests(), 1) << "the first address of the run";
    EXPECT_NE(location.Received().find("GET /json/10.0.0.1 HTTP/1.1\r\n"), std::string::npos);
    EXPECT_EQ(window.ToolTip(), "10.0.0.1\nStockholm, SE, AS64500 Example Net");
    EXPECT_EQ(window.Extras().LocationText(), "Stockholm, SE, AS64500 Example Net");
    EXPECT_TRUE(window.notices.empty());

    window.form.Timer1Timer(nullptr);
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(location.Connections(), 1) << "the same address at each period";

    location.SetBody(kIpApiAnswer);
    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(location.Connections(), 2);
    EXPECT_NE(location.Received().find("GET /json/10.0.0.2 HTTP/1.1\r\n"), std::string::npos);
    EXPECT_EQ(window.notices,
              (std::vector<ChangeNoticeText>{
                  {"Public IP address changed",
                   "From 10.0.0.1 to 10.0.0.2\nNow: Stockholm, Stockholm County, Sweden, AS64501 Office VPN"}}));
    EXPECT_EQ(window.ToolTip(), "10.0.0.2\nStockholm, Stockholm County, Sweden, AS64501 Office VPN");

    // A page that is no address has no place; the same address after it is no new one.
    service.SetBody("<html>Sign in</html>");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(window.ToolTip(), "not an address");
    EXPECT_EQ(window.Extras().LocationText(), std::nullopt);
    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(location.Connections(), 2);
    EXPECT_EQ(window.ToolTip(), "10.0.0.2\nStockholm, Stockholm County, Sweden, AS64501 Office VPN");

    // Back to the first address: a change, asked again.
    service.SetBody("10.0.0.1\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(location.Connections(), 3);
    EXPECT_TRUE(failures.empty());
}

TEST_F(LocationTest, WithShowLocationOffTheLocationServiceHearsNothing) {
    Window window(*this, Settings(false));
    window.form.Show();
    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(location.Connections(), 0);
    EXPECT_EQ(window.ToolTip(), "10.0.0.2");
    EXPECT_EQ(window.notices,
              (std::vector<ChangeNoticeText>{{"Public IP address changed", "From 10.0.0.1 to 10.0.0.2"}}));
    EXPECT_EQ(window.Extras().LocationText(), std::nullopt);
    EXPECT_TRUE(failures.empty());
}

// Switched on (as the settings window hands it over) the address of now is
// asked at once; switched off, its line goes and nothing more is sent.
TEST_F(LocationTest, SwitchedOnWhileRunningTheAddressOfNowIsAskedAtOnce) {
    Window window(*this, Settings(false));
    window.form.Show();
    OptIns switches = window.Extras().Switches();
    switches.showLocation = true;
    window.commands.TakeSwitches(switches);
    EXPECT_EQ(location.Connections(), 1);
    EXPECT_EQ(window.ToolTip(), "10.0.0.1\nStockholm, SE, AS64500 Example Net");

    switches.showLocation = false;
    window.commands.TakeSwitches(switches);
    EXPECT_EQ(window.ToolTip(), "10.0.0.1");
    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(location.Connections(), 1);
    EXPECT_EQ(window.notices.back().body, "From 10.0.0.1 to 10.0.0.2");
    EXPECT_TRUE(failures.empty());
}

// With every other switch off the extras start with it, and ask at once too.
TEST_F(LocationTest, SwitchedOnAloneTheExtrasStartAndAskAtOnce) {
    store.Store().WriteStrings("", {{kLocationServiceValue, "http://" + location.Host() + "/json/{address}"}});
    const SettingsLocation settings{store.File(), store.ApplicationKey()};
    TForm1 form([this] { return service.Host(); }, settings);
    WindowCommands commands(form, settings, [](const ChangeNoticeText&) {});
    form.Show();
    ASSERT_EQ(commands.Extras(), nullptr);
    EXPECT_EQ(location.Connections(), 0);
    commands.TakeSwitches({.showLocation = true});
    ASSERT_NE(commands.Extras(), nullptr);
    EXPECT_EQ(location.Connections(), 1);
    EXPECT_EQ(commands.Extras()->LocationText(), "Stockholm, SE, AS64500 Example Net");
    EXPECT_TRUE(failures.empty());
}

struct FailedLookupCase {
    const char* name;
    std::string body;  // what the location service answers
    bool failing;      // with "HTTP/1.1 500 Oops"
    std::optional<std::string> locationService;
    std::string line;  // the tooltip's second line
};

// No box, and the window's own refresh goes on as ever.
TEST_F(LocationTest, AnAnswerThatTellsNoPlaceIsToldInTheTooltipAndNeverInABox) {
    const std::string closedPort = [] {
        const test::AddressService gone;
        return gone.Host();
    }();
    const FailedLookupCase cases[] = {
        {"an error status", "", true, std::nullopt, "location unknown: HTTP/1.1 500 Oops."},
        {"a page that is no JSON", "<html><b>Stockholm</b></html>", false, std::nullopt,
         "location unknown: the answer is not JSON"},
        {"an array", R"([{"city":"Stockholm"}])", false, std::nullopt,
         "location unknown: the answer is not a JSON object"},
        {"markup", R"({"city":"<b>Sto</b>ckholm"})", false, std::nullopt, "<b>Sto</b>ckholm"},
        {"an empty value, no service built in", kIpinfoAnswer, false, "", "location unknown: no LocationService is named"},
        {"not a URL", kIpinfoAnswer, false, location.Host(),
         "location unknown: LocationService is not an http:// or https:// URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        location.SetBody(c.body);
        location.SetFailing(c.failing);
        Window window(*this, Settings(true, c.locationService));
        window.form.Show();
        EXPECT_EQ(window.ToolTip(), "10.0.0.1\n" + c.line);
        EXPECT_EQ(window.form.Memo.Text(), "10.0.0.1\n");
    }
    const int asked = location.Connections();
    EXPECT_EQ(asked, 4) << "neither the empty value nor the plain host is asked";

    Window refused(*this, Settings(true, "http://" + closedPort + "/json"));
    refused.form.Show();
    EXPECT_EQ(refused.ToolTip().rfind("10.0.0.1\nlocation unknown: Socket Error # 10061", 0), 0u) << refused.ToolTip();
    EXPECT_TRUE(failures.empty());
}

// A service that would send 16 MiB is read no further than an answer may
// hold (the rest of its body is never sent here, so that no send of the
// server's waits on the client's close).
TEST_F(LocationTest, AnAnswerPastItsLimitIsNotReadOn) {
    test::ScriptedServer huge(test::ScriptedServer::ReplyThen(
        "HTTP/1.1 200 OK\r\nContent-Length: 16777216\r\n\r\n{\"city\":\"" + std::string(128 * 1024, 'a'),
        test::Ending::Stall));
    Window window(*this, Settings(true, "http://" + huge.HostAndPort() + "/json"));
    window.form.Show();
    EXPECT_EQ(window.ToolTip(), "10.0.0.1\nlocation unknown: the answer is larger than 64 KiB");
    EXPECT_EQ(huge.Connections(), 1);
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace tovrin::app
