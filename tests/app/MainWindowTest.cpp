// The main window's refresh on every port, from the timer to the text box,
// with the real widgets read and driven as the user would, against a
// scripted address service on loopback.
#include <gtest/gtest.h>

#include <utility>

#include "app/fMain.h"
#include "net/IdHTTP.h"
#include "base/Exception.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/NativeWidgets.h"
#include "tests/support/PumpUntil.h"

namespace tovrin::app {
namespace {

using test::AddressService;
using test::Selection;

// Three characters inside the first line of the reply, the same positions on every port.
constexpr Selection kSomeOfTheAddress{3, 6};

TEST(MainWindowTest, StartsWithTheDesignedContent) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    EXPECT_EQ(form.Caption(), "Tovrin");
    EXPECT_EQ(form.Memo.Text(), "Memo\r\n");
    EXPECT_EQ(form.OkresE.Text(), "5");
    EXPECT_EQ(form.ClientWidth(), 181);
    EXPECT_EQ(form.ClientHeight(), 23);
    // The timer runs at one second until the first refresh reads the period box; from then on the
    // 5 in the box counts as minutes, 5 * 60000 = 300000 ms.
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 1000u);
    EXPECT_TRUE(ui::ForTesting::TimerProbe::Running(form.Timer1));
}

TEST(MainWindowTest, FirstRefreshFillsTheMemoBeforeTheWindowShows) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    // Starts as true so that a handler that never ran would fail the check below instead of
    // passing it.
    bool visibleDuringShow = true;
    std::string memoAfterRefresh;
    // A copy of the form's own handler, taken before the member is overwritten. The wrapper calls
    // this copy in the middle; calling form.OnShow there would call the wrapper again without end.
    const auto refresh = form.OnShow;
    form.OnShow = [&] {
        visibleDuringShow = form.Visible();
        refresh();
        memoAfterRefresh = form.Memo.Text();
    };
    form.Show();
    EXPECT_FALSE(visibleDuringShow);
    EXPECT_EQ(memoAfterRefresh, "10.0.0.1\n");
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 300000u);
    EXPECT_EQ(service.Requests(), 1);
}

TEST(MainWindowTest, UnchangedReplyKeepsTheSelectionAndAChangedOneReplacesTheText) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    form.Show();
    test::Select(form.Memo.Widget(), kSomeOfTheAddress);

    // The service still sends the same body, so this tick brings equal text, and the surviving
    // selection shows that the box was not filled anew.
    form.Timer1Timer(nullptr);
    EXPECT_EQ(test::SelectionOf(form.Memo.Widget()), kSomeOfTheAddress);

    // The length is given because a plain literal would stop at the NUL: 8 characters of address,
    // 2 of line end, the byte e9, the NUL and 4 of tail make 16. The memo is to hold the first 11.
    service.SetBody(std::string("10.0.0.2\r\n\xe9\0tail", 16));
    form.Timer1Timer(nullptr);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\r\n\xe9") << "bytes round-trip and the text ends at its NUL";
    EXPECT_EQ(test::ShownText(form.Memo.Widget()), "10.0.0.2\r\n\xe9");
    const Selection after = test::SelectionOf(form.Memo.Widget());
    EXPECT_EQ(after.start, after.end) << "no selection";
}

TEST(MainWindowTest, ReplyAtTheBodyLimitFillsTheMemoAndAnUnchangedOneKeepsTheSelection) {
    // One line without a blank: the shape that is slowest to lay out.
    const std::string body(net::TIdHTTP::kMaxBodyBytes, '7');
    AddressService service;
    service.SetBody(body);
    TForm1 form([&] { return service.Host(); });
    form.Show();
    ASSERT_EQ(form.Memo.Text().size(), body.size());
    EXPECT_TRUE(form.Memo.Text() == body);
    test::Select(form.Memo.Widget(), kSomeOfTheAddress);

    form.Timer1Timer(nullptr);
    // The request count shows that the tick did fetch, so the selection is kept because of an
    // equal reply and not because nothing happened.
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(test::SelectionOf(form.Memo.Widget()), kSomeOfTheAddress);

    std::string changed = body;
    // Just the last byte differs and the length stays the same, so a comparison by size or by a
    // leading part would miss the change.
    changed.back() = '8';
    service.SetBody(changed);
    form.Timer1Timer(nullptr);
    EXPECT_TRUE(form.Memo.Text() == changed) << "a change beyond what the box shows still replaces the text";
    const Selection after = test::SelectionOf(form.Memo.Widget());
    EXPECT_EQ(after.start, after.end) << "no selection";
}

TEST(MainWindowTest, EmptyReplyEmptiesTheMemo) {
    AddressService service;
    service.SetBody("");
    TForm1 form([&] { return service.Host(); });
    form.Show();
    // The memo is designed with a line of text in it, so an empty one shows that the refresh
    // replaced it.
    EXPECT_EQ(form.Memo.Text(), "");
}

TEST(MainWindowTest, NewPeriodTakesEffectAtTheNextTick) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    // 41589600 minutes are 2495376000000 ms, which is 581 * 4294967296 + 1024, and the remainder
    // modulo 2^32 becomes the interval. It is also short enough for the test to wait for a real
    // tick.
    form.OkresE.SetText("41589600");  // wraps to an interval of 1024 ms
    form.Show();
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 1024u);

    form.OkresE.SetText("x");  // not a number: one minute
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 1024u) << "typing alone changes nothing";
    ASSERT_TRUE(test::PumpUntil([&] { return service.Requests() == 2; }));
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 60000u);
}

TEST(MainWindowTest, FocusStartsInTheMemoAndTabGoesRoundTheTwoBoxes) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    form.Show();
    const auto memo = form.Memo.Widget();
    const auto period = form.OkresE.Widget();
    ASSERT_TRUE(test::PumpUntil([&] { return test::FocusedWidget() != nullptr; }));
    EXPECT_EQ(test::FocusedWidget(), memo) << "the first control in tab order";
    const Selection inMemo = test::SelectionOf(memo);
    EXPECT_EQ(inMemo.start, inMemo.end) << "entering the memo selects nothing";

    test::PressTab();
    EXPECT_EQ(test::FocusedWidget(), period);
    EXPECT_EQ(test::SelectedText(period), "5") << "reached by the keyboard: all of it selected";

    test::PressTab();
    EXPECT_EQ(test::FocusedWidget(), memo) << "Tab goes round the two boxes";
    test::PressShiftTab();
    EXPECT_EQ(test::FocusedWidget(), period) << "Shift+Tab goes back";
    test::PressShiftTab();
    EXPECT_EQ(test::FocusedWidget(), memo);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n") << "no tab character went into the memo";

    test::Click(period);
    EXPECT_EQ(test::FocusedWidget(), period);
    EXPECT_EQ(test::SelectedText(period), "") << "reached by the mouse: nothing selected";
}

// A problem with the configured service is raised only after the fetch from
// the fallback has filled the memo: the address still comes.
TEST(MainWindowTest, ServiceHostFailureIsRaisedAfterTheMemoIsFilled) {
    AddressService service;
    bool failNext = true;
    TForm1 form([&]() -> ServiceHostChoice {
        // std::exchange returns the old flag and clears it, so the first call goes on to the
        // failure and later calls return the plain host. The failing choice still carries a usable
        // host, and the fetch goes there.
        if (!std::exchange(failNext, false)) return service.Host();
        return {service.Host(), std::make_exception_ptr(Exception("Invalid data type for 'ServiceHost'"))};
    });
    // The handler is called directly, so its exception comes straight to the test; the request
    // count and the memo then show that the fetch was complete before the throw.
    EXPECT_THROW(form.FormShow(&form), Exception);
    EXPECT_EQ(service.Requests(), 1);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n");
    EXPECT_NO_THROW(form.Timer1Timer(nullptr));
    EXPECT_EQ(service.Requests(), 2);
}

TEST(MainWindowTest, PeriodZeroStopsTheTimerAfterItsFetch) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    form.OkresE.SetText("0");
    form.Show();
    // The fetch made by Show still goes through; zero minutes then stop the timer rather than make
    // it tick without pause.
    EXPECT_EQ(service.Requests(), 1);
    EXPECT_FALSE(ui::ForTesting::TimerProbe::Running(form.Timer1));
}

}  // namespace
}  // namespace tovrin::app
