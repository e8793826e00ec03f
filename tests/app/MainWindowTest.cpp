// The main window with real widgets under the offscreen platform, against a
// scripted address service on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <utility>

#include "app/fMain.h"
#include "platform/ui/UiTestSeam.h"
#include "net/IdHTTP.h"
#include "platform/Exception.h"
#include "tests/support/AddressService.h"
#include "tests/support/EventLoop.h"

namespace tovrin::app {
namespace {

using test::AddressService;

QPlainTextEdit& MemoWidget(TForm1& form) { return *static_cast<QPlainTextEdit*>(form.Memo.Widget()); }

TEST(MainWindowTest, StartsWithTheDesignedContent) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    EXPECT_EQ(form.Caption(), "Tovrin");
    EXPECT_EQ(form.Memo.Text(), "Memo\r\n");
    EXPECT_EQ(form.OkresE.Text(), "5");
    EXPECT_EQ(form.ClientWidth(), 181);
    EXPECT_EQ(form.ClientHeight(), 23);
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 1000u);
    EXPECT_TRUE(ui::ForTesting::TimerProbe::Running(form.Timer1));
}

TEST(MainWindowTest, FirstRefreshFillsTheMemoBeforeTheWindowShows) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    bool visibleDuringShow = true;
    std::string memoAfterRefresh;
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
    QTextCursor cursor = MemoWidget(form).textCursor();
    cursor.setPosition(3);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    MemoWidget(form).setTextCursor(cursor);

    form.Timer1Timer(nullptr);
    EXPECT_EQ(MemoWidget(form).textCursor().selectionStart(), 3);
    EXPECT_EQ(MemoWidget(form).textCursor().selectionEnd(), 6);

    service.SetBody(std::string("10.0.0.2\r\n\xe9\0tail", 16));
    form.Timer1Timer(nullptr);
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\r\n\xe9") << "bytes round-trip and the text ends at its NUL";
    EXPECT_FALSE(MemoWidget(form).textCursor().hasSelection());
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
    QTextCursor cursor = MemoWidget(form).textCursor();
    cursor.setPosition(3);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    MemoWidget(form).setTextCursor(cursor);

    form.Timer1Timer(nullptr);
    EXPECT_EQ(service.Requests(), 2);
    EXPECT_EQ(MemoWidget(form).textCursor().selectionStart(), 3);
    EXPECT_EQ(MemoWidget(form).textCursor().selectionEnd(), 6);

    std::string changed = body;
    changed.back() = '8';
    service.SetBody(changed);
    form.Timer1Timer(nullptr);
    EXPECT_TRUE(form.Memo.Text() == changed) << "a change beyond what the box shows still replaces the text";
    EXPECT_FALSE(MemoWidget(form).textCursor().hasSelection());
}

TEST(MainWindowTest, EmptyReplyEmptiesTheMemo) {
    AddressService service;
    service.SetBody("");
    TForm1 form([&] { return service.Host(); });
    form.Show();
    EXPECT_EQ(form.Memo.Text(), "");
}

TEST(MainWindowTest, NewPeriodTakesEffectAtTheNextTick) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    form.OkresE.SetText("41589600");  // wraps to an interval of 1024 ms
    form.Show();
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 1024u);

    form.OkresE.SetText("x");  // not a number: one minute
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 1024u) << "typing alone changes nothing";
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return service.Requests() == 2; }, 5000));
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(form.Timer1), 60000u);
}

TEST(MainWindowTest, FocusStartsInTheMemoAndTabSelectsThePeriod) {
    AddressService service;
    TForm1 form([&] { return service.Host(); });
    form.Show();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), form.Memo.Widget());
    EXPECT_FALSE(MemoWidget(form).textCursor().hasSelection()) << "entering the memo selects nothing";

    auto& period = *static_cast<QLineEdit*>(form.OkresE.Widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &period);
    EXPECT_EQ(period.selectedText(), "5") << "reached by the keyboard: all of it selected";

    QTest::keyClick(&period, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Memo.Widget()) << "Tab goes round the two boxes";
    QTest::mouseClick(&period, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), &period);
    EXPECT_EQ(period.selectedText(), "") << "reached by the mouse: nothing selected";
}

// A problem with the configured service is raised only after the fetch from
// the fallback has filled the memo: the address still comes.
TEST(MainWindowTest, ServiceHostFailureIsRaisedAfterTheMemoIsFilled) {
    AddressService service;
    bool failNext = true;
    TForm1 form([&]() -> ServiceHostChoice {
        if (!std::exchange(failNext, false)) return service.Host();
        return {service.Host(), std::make_exception_ptr(Exception("Invalid data type for 'ServiceHost'"))};
    });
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
    EXPECT_EQ(service.Requests(), 1);
    EXPECT_FALSE(ui::ForTesting::TimerProbe::Running(form.Timer1));
}

}  // namespace
}  // namespace tovrin::app
