// A refresh the user asks for, from the window (F5, its menu's "Refresh
// now"): the real main window under the offscreen platform, against a
// scripted address service on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "ui/Application.h"
#include "ui/UiTestSeam.h"
#include "net/HttpTestSeam.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using ui::ForTesting::TimerProbe;

class RefreshNowTest : public test::WindowExtrasFixture {
protected:
    test::AddressService service;
};

// A period typed in the box takes effect at the next tick; the refresh asked
// for fetches and shows at once, and the timer keeps its interval and its
// phase.
TEST_F(RefreshNowTest, FetchesAndShowsOnceAndLeavesTheTimerAsItWas) {
    TForm1 form([this] { return service.Host(); });
    form.Show();
    ASSERT_EQ(TimerProbe::Interval(form.Timer1), 300000u);
    const auto phase = TimerProbe::Phase(form.Timer1);

    service.SetBody("10.0.0.2\n");
    form.OkresE.SetText("1");
    form.RefreshNow();
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\n");
    EXPECT_EQ(TimerProbe::Interval(form.Timer1), 300000u);
    EXPECT_TRUE(TimerProbe::Running(form.Timer1));
    EXPECT_EQ(TimerProbe::Phase(form.Timer1), phase) << "the next tick comes when it would have";

    form.Timer1Timer(nullptr);
    EXPECT_EQ(TimerProbe::Interval(form.Timer1), 60000u) << "the tick takes the typed period";
}

TEST_F(RefreshNowTest, F5RefreshesNowWhereverTheFocusIsInTheWindow) {
    TForm1 form([this] { return service.Host(); });
    const WindowCommands commands(form, std::nullopt);
    ui::TApplication::Instance()->SetMainForm(form);
    form.Show();
    ASSERT_TRUE(test::PumpUntil([&] { return form.Widget()->isActiveWindow(); }));
    const auto phase = TimerProbe::Phase(form.Timer1);
    int requests = service.Requests();
    for (QWidget* focus : {form.Memo.Widget(), form.OkresE.Widget()}) {
        SCOPED_TRACE(focus->metaObject()->className());
        service.SetBody("10.0.0." + std::to_string(requests + 1) + "\n");
        focus->setFocus();
        ASSERT_TRUE(test::PumpUntil([&] { return focus->hasFocus(); }));
        QTest::keyClick(focus, Qt::Key_F5);
        EXPECT_EQ(service.Requests(), ++requests);
        EXPECT_EQ(form.Memo.Text(), "10.0.0." + std::to_string(requests) + "\n");
    }
    EXPECT_EQ(TimerProbe::Phase(form.Timer1), phase);
    EXPECT_EQ(form.OkresE.Text(), "5") << "F5 types nothing into a box";
    EXPECT_TRUE(failures.empty());
}

TEST_F(RefreshNowTest, TheWindowsMenuItemRefreshesNowAndAFailureGoesToTheErrorDisplay) {
    TForm1 form([this] { return service.Host(); });
    WindowCommands commands(form, Location());
    ui::TApplication::Instance()->SetMainForm(form);
    form.Show();
    const auto phase = TimerProbe::Phase(form.Timer1);
    EXPECT_EQ(ui::ForTesting::WindowMenuProbe::ItemText(commands.Menu(), Id(WindowItem::RefreshNow)), "Refresh now");

    service.SetBody("10.0.0.2\n");
    ui::ForTesting::WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::RefreshNow));
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\n");

    service.SetFailing(true);
    ui::ForTesting::WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::RefreshNow));
    EXPECT_EQ(service.Requests(), 3);
    EXPECT_EQ(failures, std::vector<std::string>{"HTTP/1.1 500 Oops"}) << "shown as a failed tick is";
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\n");
    EXPECT_EQ(TimerProbe::Phase(form.Timer1), phase);
    EXPECT_TRUE(TimerProbe::Running(form.Timer1));
}

// A service that accepts and then says nothing cannot hold the window: the
// refresh ends with Read Timeout at the fetch's limit (made short here), the
// window shows and goes on, and the next refresh gets the address.
TEST_F(RefreshNowTest, ASilentServiceEndsTheRefreshWithReadTimeoutAndTheWindowGoesOn) {
    std::atomic<int> connections{0};
    test::ScriptedServer server([&](test::ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        if (connections++ > 0) (void)peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n10.0.0.3\n");
        (void)peer.WaitForClientClose();
    });
    TForm1 form([&server] { return server.HostAndPort(); });
    net::ForTesting::HttpProbe::SetLimits(
        form.HTTP, {.silence = std::chrono::milliseconds(200), .reply = std::chrono::milliseconds(120000), .whole = {}});
    form.Show();
    EXPECT_TRUE(form.Widget()->isVisible());
    EXPECT_EQ(failures, std::vector<std::string>{"Read Timeout"});
    EXPECT_TRUE(TimerProbe::Running(form.Timer1));
    form.RefreshNow();
    EXPECT_EQ(form.Memo.Text(), "10.0.0.3\n");
    EXPECT_EQ(failures.size(), 1U);
    EXPECT_EQ(server.Connections(), 2) << "the silent connection was given up";
}

}  // namespace
}  // namespace tovrin::app
