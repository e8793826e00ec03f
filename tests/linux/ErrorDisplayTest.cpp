// Failed refreshes in modal boxes, with real widgets under the offscreen
// platform: the first box before the window, boxes stacking on failed ticks,
// refreshes going on behind them, and windows disabled while they are open.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "app/ErrorDisplay.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "ui/Dispatch.h"
#include "ui/MessageBox.h"
#include "ui/UiTestSeam.h"
#include "ui/Timer.h"
#include "tests/support/AddressService.h"

namespace tovrin::app {
namespace {

using test::AddressService;

// The period text 41589600 wraps to an interval of 1024 ms.
constexpr const char* kQuickPeriod = "41589600";

// What the observer noted of one box. The texts are copies, because the box is gone by the time
// they are checked. The QPointer turns null when its box is destroyed, which is how the closing
// stage tells open boxes from closed ones.
struct SeenBox {
    QPointer<QMessageBox> box;
    std::string text;
    std::string caption;
    bool mainWindowVisible = false;
    bool mainWindowEnabled = false;
};

class ErrorDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        InstallErrorDisplay();
        // Keeps a record of each box and leaves it open. Tests in which nothing else would close
        // the box install an observer of their own that does. Until a test sets `form`, both
        // window flags read false.
        ui::ForTesting::SetModalBoxObserver([this](QWidget& widget) {
            auto* box = static_cast<QMessageBox*>(&widget);
            seen.push_back({box, box->text().toStdString(), box->windowTitle().toStdString(),
                            form != nullptr && form->Visible(), form != nullptr && form->Enabled()});
        });
    }
    void TearDown() override {
        // The observers capture the fixture or locals of the test, so none may stay installed
        // after it. The timer limit is put back too, since one test sets it to 0 and a later
        // window could then start no timer.
        ui::ForTesting::SetModalBoxObserver(nullptr);
        ui::ForTesting::SetSystemTimerLimit(-1);
    }

    // Runs `step` every 20 ms, also inside the boxes' own loops.
    void Drive(std::function<void()> step) {
        driver.setInterval(20);
        // The boxes' nested event loops deliver this timer as well, so a step can act while Show()
        // is still waiting for a box to close.
        QObject::connect(&driver, &QTimer::timeout, std::move(step));
        driver.start();
    }

    std::vector<SeenBox> seen;
    TForm1* form = nullptr;
    QTimer driver;
};

TEST_F(ErrorDisplayTest, FailedTicksStackBoxesThatCloseNewestFirst) {
    AddressService service;
    // Set before the window exists, so that its very first fetch fails.
    service.SetFailing(true);
    TForm1 window([&] { return service.Host(); });
    form = &window;
    // 1024 is what 41589600 × 60000 leaves over 581 × 2^32. Ticks about a second apart let the
    // second and third box follow the first without a long wait.
    window.OkresE.SetText(kQuickPeriod);

    // The steps go one way. Stacking waits for three open boxes and then lets the service recover;
    // Recovering waits until a tick behind the boxes has filled the memo; Closing ends one box per
    // driver tick.
    enum class Stage { Stacking, Recovering, Closing } stage = Stage::Stacking;
    bool memoUpdatedBehindBoxes = false;
    std::vector<int> closedInOrder;
    std::vector<bool> previousEnabledAfterClose;
    Drive([&] {
        const int open = ui::OpenModalBoxes();
        switch (stage) {
            case Stage::Stacking:
                if (open == 3) {
                    service.SetFailing(false);
                    stage = Stage::Recovering;
                }
                break;
            case Stage::Recovering:
                if (window.Memo.Text() == "10.0.0.1\n") {
                    // Counted again at this moment, to show that the memo changed while all three
                    // boxes were still open.
                    memoUpdatedBehindBoxes = ui::OpenModalBoxes() == 3;
                    stage = Stage::Closing;
                }
                break;
            case Stage::Closing:
                // Searches from the newest record down and stops at the first box that still
                // exists. A box must be destroyed before the next driver tick, or its index would
                // be noted twice and the expected order 2, 1, 0 would not come out. The index is
                // signed so that the countdown can end at -1, also when `seen` is empty.
                for (int i = static_cast<int>(seen.size()) - 1; i >= 0; --i) {
                    if (seen[static_cast<std::size_t>(i)].box) {
                        ASSERT_TRUE(seen[static_cast<std::size_t>(i)].box->isEnabled()) << "the newest box is the one in use";
                        closedInOrder.push_back(i);
                        seen[static_cast<std::size_t>(i)].box->done(QMessageBox::Ok);
                        break;
                    }
                }
                break;
        }
    });
    window.Show();  // returns once the first box, opened before the window showed, is closed
    // The step refers to locals of this test, so it must not fire once they are gone.
    driver.stop();

    ASSERT_EQ(seen.size(), 3u);
    for (const auto& box : seen) {
        EXPECT_EQ(box.text, "HTTP/1.1 500 Oops.");
        EXPECT_EQ(box.caption, "tovrin");
    }
    EXPECT_FALSE(seen[0].mainWindowVisible) << "the first box opens before the main window";
    EXPECT_TRUE(memoUpdatedBehindBoxes);
    EXPECT_EQ(closedInOrder, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(window.Visible());
    EXPECT_TRUE(window.Enabled());
}

TEST_F(ErrorDisplayTest, FirstFailureLeavesTheMemoAndTheWindowShowsAfterTheBox) {
    AddressService service;
    service.SetFailing(true);
    TForm1 window([&] { return service.Host(); });
    form = &window;
    // Replaces the fixture's observer. Closing the box from here lets Show() return, since no
    // driver runs in this test. The flags are read before done(), while the box still counts as
    // open.
    ui::ForTesting::SetModalBoxObserver([&](QWidget& box) {
        seen.push_back({nullptr, "", "", window.Visible(), window.Enabled()});
        static_cast<QMessageBox&>(box).done(QMessageBox::Ok);
    });
    window.Show();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].mainWindowVisible);
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(window.Memo.Text(), "Memo\r\n");
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(window.Timer1), 300000u) << "the interval set before the fetch stays";
}

TEST_F(ErrorDisplayTest, VisibleWindowIsDisabledWhileABoxIsOpen) {
    AddressService service;
    TForm1 window([&] { return service.Host(); });
    form = &window;
    // The service still works here, so the window is up and the memo holds an address before the
    // failure comes.
    window.Show();
    ASSERT_TRUE(window.Enabled());
    service.SetFailing(true);
    ui::ForTesting::SetModalBoxObserver([&](QWidget& box) {
        seen.push_back({nullptr, static_cast<QMessageBox&>(box).text().toStdString(), "", window.Visible(),
                        window.Enabled()});
        static_cast<QMessageBox&>(box).done(QMessageBox::Ok);
    });
    // Dispatch runs the handler and hands what it throws to the error display. Called directly,
    // Timer1Timer would throw into the test and no box would open.
    ui::Dispatch(&window.Timer1, [&] { window.Timer1Timer(&window.Timer1); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].mainWindowVisible);
    EXPECT_FALSE(seen[0].mainWindowEnabled);
    EXPECT_TRUE(window.Enabled());
    EXPECT_EQ(window.Memo.Text(), "10.0.0.1\n");
}

TEST_F(ErrorDisplayTest, RefusedTimerIsReportedAndNothingIsFetched) {
    AddressService service;
    TForm1 window([&] { return service.Host(); });
    form = &window;
    ui::ForTesting::SetModalBoxObserver([&](QWidget& box) {
        seen.push_back({nullptr, static_cast<QMessageBox&>(box).text().toStdString(), "", false, false});
        static_cast<QMessageBox&>(box).done(QMessageBox::Ok);
    });
    // Has to come before Show(), which starts the timer. The request count of 0 below shows that
    // the timer is set up ahead of the fetch and that its failure ends the refresh.
    ui::ForTesting::SetSystemTimerLimit(0);
    window.Show();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Not enough timers available.");
    EXPECT_EQ(service.Requests(), 0);
    EXPECT_FALSE(ui::ForTesting::TimerProbe::Running(window.Timer1));
    EXPECT_EQ(ui::ForTesting::TimerProbe::Interval(window.Timer1), 300000u) << "the new value stays although the timer is stopped";
}

// What a termination request cuts short ends quietly: no box for it.
// A status line is the service's own text: what in it would act on the box
// (escape sequences, a bell, a bare CR, a right-to-left override) is shown
// written out, and the rest as it came.
TEST_F(ErrorDisplayTest, StatusLineShowsItsControlCharactersWrittenOut) {
    AddressService service;
    // E2 80 AE is U+202E in UTF-8. The literal is split after it because the e of "edoc" is a hex
    // digit and would be read as part of the \xAE escape.
    service.SetFailing(true, "HTTP/1.1 404 Not\x1B[2J\x07 Found \xE2\x80\xAE" "edoc\rX");
    TForm1 window([&] { return service.Host(); });
    form = &window;
    ui::ForTesting::SetModalBoxObserver([&](QWidget& widget) {
        auto* box = static_cast<QMessageBox*>(&widget);
        seen.push_back({box, box->text().toStdString(), box->windowTitle().toStdString(), false, false});
        box->done(QMessageBox::Ok);
    });
    window.Show();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().text, "HTTP/1.1 404 Not\\x1B[2J\\x07 Found \\u202Eedoc\\x0DX.");
}

TEST_F(ErrorDisplayTest, QuietFailureOpensNoBox) {
    ui::ForTesting::SetModalBoxObserver([&](QWidget& box) {
        seen.push_back({nullptr, static_cast<QMessageBox&>(box).text().toStdString(), "", false, false});
        static_cast<QMessageBox&>(box).done(QMessageBox::Ok);
    });
    ui::Dispatch(this, [] { throw EAbort(kOperationAbortedMessage); });
    EXPECT_TRUE(seen.empty());
    // Shows that the observer does see boxes; without this, the empty list above could also come
    // from an observer that is not reached.
    ui::Dispatch(this, [] { throw EOutOfResources("Not enough timers available"); });
    EXPECT_EQ(seen.size(), 1u) << "every other failure is still shown";
}

}  // namespace
}  // namespace tovrin::app
