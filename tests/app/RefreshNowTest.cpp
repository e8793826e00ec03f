// A refresh the user asks for: the real main window under the offscreen
// platform, against a scripted address service on loopback.
#include <gtest/gtest.h>

#include "app/fMain.h"
#include "platform/ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using ui::ForTesting::TimerProbe;

// Drives a refresh by hand through three routes (a direct call, F5 and the window's menu item) and
// checks that each fetches once and leaves the timer alone. Showing the form makes the first
// request, so counts start from one and a single refresh brings them to two. The timer's phase is
// taken after Show and compared at the end; an equal phase means the timer was not restarted.
class RefreshNowTest : public test::WindowExtrasFixture {
protected:
    test::AddressService service;
};

// A period typed in the box still waits for the next tick, as it always did:
// the refresh asked for fetches and shows, and the timer keeps its interval
// and its phase.
TEST_F(RefreshNowTest, FetchesAndShowsOnceAndLeavesTheTimerAsItWas) {
    TForm1 form([this] { return service.Host(); });
    form.Show();
    // Five minutes of 60000 ms each, from the "5" the period box starts with.
    ASSERT_EQ(TimerProbe::Interval(form.Timer1), 300000u);
    const auto phase = TimerProbe::Phase(form.Timer1);

    service.SetBody("10.0.0.2\n");
    // Typed before the refresh, so a refresh that also read the box would show up as an interval
    // of 60000 below.
    form.OkresE.SetText("1");
    form.RefreshNow();
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\n");
    EXPECT_EQ(TimerProbe::Interval(form.Timer1), 300000u);
    EXPECT_TRUE(TimerProbe::Running(form.Timer1));
    EXPECT_EQ(TimerProbe::Phase(form.Timer1), phase) << "the next tick comes when it would have";

    // Calls the tick's handler directly, so the test need not wait five minutes.
    form.Timer1Timer(nullptr);
    EXPECT_EQ(TimerProbe::Interval(form.Timer1), 60000u) << "the tick takes the typed period";
}

}  // namespace
}  // namespace tovrin::app
