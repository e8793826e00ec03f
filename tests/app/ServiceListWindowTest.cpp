// Listed address services asked in turn, on every port: the real main window
// and error display, the IPv6 refresh and the HTTP client against scripted
// services on loopback and a refused port beside them; boxes are seen (and
// closed) as the window layer opens them.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/ErrorDisplay.h"
#include "app/IPv6Refresh.h"
#include "app/ServiceHost.h"
#include "app/ServiceList.h"
#include "app/ServicesInTurn.h"
#include "app/fMain.h"
#include "net/IdHTTP.h"
#include "settings/RegistryText.h"
#include "ui/Dispatch.h"
#include "ui/MessageBox.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchStore.h"

namespace tovrin::app {
namespace {

using test::AddressService;
using test::Loopback;
using Boxes = std::vector<std::string>;

// Nothing listens there: each connect is refused at once.
constexpr const char* kRefused = "127.0.0.1:9";
// Drives a refresh over several address services and checks who is asked, what is shown and how
// failures are told. The fixture owns scripted services and a window whose host source reads a
// list that tests may change between ticks; showing the window or dispatching a tick starts a
// refresh, and boxes that open are recorded and closed at once. Request counts prove that services
// further down were left alone. Later tests run the asking logic with a clock of their own, and
// the IPv6 refresh without a window.
constexpr const char* kRefusedLine = "http://127.0.0.1:9/ip.php3: Socket Error # 10061 Connection refused.";

// The address page's URL for a plain http service, in the form used both by AnsweringService and
// by the failure texts.
std::string UrlOf(const AddressService& service) { return "http://" + service.Host() + "/ip.php3"; }

// The list must not be empty, as front() is undefined then. The first entry is copied into the
// choice before the vector is moved away; the other order would read from a moved-from list.
ServiceHostChoice Listed(std::vector<std::string> services) {
    ServiceHostChoice choice(services.front());
    choice.services = std::move(services);
    return choice;
}

class ServiceListWindowTest : public ::testing::Test {
protected:
    // The error display goes in first so that a failure leaving a tick becomes a box. The observer
    // then has to close that box, because a modal box would otherwise hold the test until someone
    // answered it.
    void SetUp() override {
        InstallErrorDisplay();
        ui::ForTesting::SetModalBoxObserver([this](ui::ForTesting::ModalBox box) {
            const std::string description = test::WatchedBox(box).Description();
            // Drops the caption up to the first '|'. Without a '|', find gives npos, npos + 1
            // wraps to 0 and the whole text is kept.
            boxes.push_back(description.substr(description.find('|') + 1));
            ui::CloseModalBoxes();
        });
    }
    // These settings are global and outlive the fixture. The observer holds a pointer to this
    // object, so leaving it in place would let a later box call into a destroyed test.
    void TearDown() override {
        ui::ForTesting::SetModalBoxObserver(nullptr);
        ui::ForTesting::SetTrayAvailable(std::nullopt);
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    // A tick as the timer dispatches it: a failure that leaves goes to the error display.
    void Tick() { ui::Dispatch(&form.Timer1, [this] { form.Timer1Timer(&form.Timer1); }); }

    // Declared before the window, so they are destroyed after it and outlast whatever it still has
    // open to them.
    AddressService first, second, third;
    // The third service is not in the default list; a test that wants it assigns a new one.
    std::vector<std::string> services{kRefused, first.Host(), second.Host()};
    // The lambda reads the member at each call, so assigning to the list takes effect at the next
    // refresh without a new window.
    TForm1 form{[this] { return Listed(services); }};
    // The texts of the boxes opened, without their caption.
    Boxes boxes;
};

TEST_F(ServiceListWindowTest, EachServiceThatFailsHandsOverToTheNextInTheSameRefresh) {
    // The refused port fails at the connect and the first service with an HTTP error, so two kinds
    // of failure are passed over before the second answers. No box tells of them, since the
    // refresh as a whole succeeded.
    first.SetFailing(true);
    second.SetBody("10.0.0.2\r\n");
    form.Show();
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\r\n");
    EXPECT_EQ(form.AnsweringService(), UrlOf(second));
    EXPECT_EQ(first.Requests(), 1);
    EXPECT_EQ(boxes, Boxes{});

    // Each refresh starts again at the top of the list.
    first.SetFailing(false);
    first.SetBody("10.0.0.1\n");
    // The refused port heads the list again, yet the first service is now the one that answers.
    // Had the refresh stayed with the last service that worked, the second would have been asked
    // twice.
    Tick();
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n");
    EXPECT_EQ(form.AnsweringService(), UrlOf(first));
    EXPECT_EQ(second.Requests(), 1) << "not asked once the first answered";
    EXPECT_EQ(boxes, Boxes{});
}

TEST_F(ServiceListWindowTest, AReplyThatIsNotAnAddressHandsOverToo) {
    // The request itself succeeds here; it is the content that is turned down, as a login page in
    // front of the network would be.
    first.SetBody("<html>Please log in</html>");
    second.SetBody(" 2001:db8::2\n");
    form.Show();
    // The reply is judged with its blanks ignored but shown exactly as it came.
    EXPECT_EQ(form.Memo.Text(), " 2001:db8::2\n");
    EXPECT_EQ(boxes, Boxes{});
}

// Only when every service failed: one box, a line for each in the list's
// order, and the text box keeps what it showed.
TEST_F(ServiceListWindowTest, WhenEveryServiceFailsOneBoxTellsEachFailure) {
    form.Show();
    // Sets the text that has to survive the failing tick below; without it the check at the end
    // would prove nothing.
    ASSERT_EQ(form.Memo.Text(), "10.0.0.1\n");
    first.SetFailing(true, "HTTP/1.1 404 Not Found");
    // An empty body is a successful reply without an address, so its line differs from the HTTP
    // error above it.
    second.SetBody("");
    Tick();
    EXPECT_EQ(boxes, Boxes{std::string(kRefusedLine) + "\r\n" + UrlOf(first) + ": HTTP/1.1 404 Not Found.\r\n" +
                           UrlOf(second) + ": The service's reply is not an address."});
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n");
    EXPECT_EQ(form.AnsweringService(), UrlOf(first)) << "still the reply shown";
}

TEST_F(ServiceListWindowTest, WithAgreementTheFirstTwoAddressesMustBeTheSame) {
    // Set before Show, because showing the window already runs the first refresh.
    form.SetServicesMustAgree(true);
    services = {first.Host(), kRefused, second.Host(), third.Host()};
    first.SetBody("10.0.0.1\n");
    // The blank and the other line ending do not count as a difference: the addresses are
    // compared, not the replies.
    second.SetBody(" 10.0.0.1\r\n");
    third.SetBody("10.0.0.3\n");
    form.Show();
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n") << "the first of the two that agree";
    EXPECT_EQ(form.AnsweringService(), UrlOf(first));
    // A refused service has no say. The first one answers, the refused port is passed over, and
    // the second gives the agreement, so the third is not needed.
    EXPECT_EQ(second.Requests(), 1) << "asked in place of the refused one";
    EXPECT_EQ(third.Requests(), 0);
    EXPECT_EQ(boxes, Boxes{});

    second.SetBody("10.0.0.2\n");
    int replies = 0;
    std::vector<test::Raised> failures;
    form.OnReply = [&](std::string_view) { ++replies; };
    // Returning false leaves the failure to the error display, so the box opens as well as this
    // being called.
    form.OnRefreshFailed = [&](std::exception_ptr failure) {
        failures.push_back(test::RaisedBy(failure));
        return false;
    };
    Tick();
    // The exception's text has no full stop. It ends in the digit 2, so the box adds one, which is
    // why the two comparisons below differ by that character.
    const std::string disagreement = "The address services disagree: " + UrlOf(first) + " says 10.0.0.1, " +
                                     UrlOf(second) + " says 10.0.0.2";
    EXPECT_EQ(failures, (std::vector<test::Raised>{{"EAddressServicesDisagree", disagreement}}));
    EXPECT_EQ(boxes, Boxes{disagreement + "."});
    EXPECT_EQ(replies, 0) << "no address known: nothing follows it";
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n") << "the box keeps what it showed";
    EXPECT_EQ(third.Requests(), 0) << "the first two that answered decide";
}

// Disagreeing counts as failing for the tray and the notices, and gives no
// change notice; agreeing again on a new address gives one.
TEST_F(ServiceListWindowTest, DisagreementIsAFailureForTheTrayAndTheNotices) {
    // Forces the tray to count as present before the extras are made, so the result does not
    // depend on the desktop the test runs on.
    ui::ForTesting::SetTrayAvailable(true);
    std::vector<ChangeNoticeText> notices;
    DesktopExtras extras(form, std::nullopt,
                         {.notifyOnChange = true, .trayIcon = true, .failuresInTray = true, .servicesMustAgree = true},
                         [&](const ChangeNoticeText& notice) { notices.push_back(notice); });
    form.SetServicesMustAgree(true);
    services = {first.Host(), second.Host()};
    form.Show();
    ASSERT_EQ(form.Memo.Text(), "10.0.0.1\n");

    first.SetBody("10.0.0.5\n");
    Tick();
    const std::string disagreement = "The address services disagree: " + UrlOf(first) + " says 10.0.0.5, " +
                                     UrlOf(second) + " says 10.0.0.1.";
    EXPECT_EQ(notices, (std::vector<ChangeNoticeText>{{"The address cannot be refreshed", disagreement}}));
    // With failures sent to the tray, the notice takes the place of the box.
    EXPECT_EQ(boxes, Boxes{});

    second.SetBody("10.0.0.5\n");
    Tick();
    EXPECT_EQ(notices, (std::vector<ChangeNoticeText>{{"The address cannot be refreshed", disagreement},
                                                      {"The address is refreshed again", "10.0.0.5"},
                                                      {"Public IP address changed", "From 10.0.0.1 to 10.0.0.5"}}));
}

// One service that answers and no second to agree: not agreed.
TEST_F(ServiceListWindowTest, WithAgreementOneAddressAloneIsNotEnough) {
    form.SetServicesMustAgree(true);
    services = {first.Host(), kRefused};
    // Ticks a window that was not shown, so the text box still holds its initial text and the
    // check below can tell that nothing was written.
    Tick();
    // The address that was found is told along with the failures, one line for each service that
    // did not answer.
    EXPECT_EQ(boxes, Boxes{"Only " + UrlOf(first) + " answered with an address (10.0.0.1), and no second service agreed:\r\n" +
                           kRefusedLine});
    EXPECT_EQ(form.Memo.Text(), "Memo\r\n");
}

// A list of one, or none, asks exactly as the single service does, and fails as it does.
TEST_F(ServiceListWindowTest, WithOneServiceListedOrNoneTheRequestAndTheBoxAreAsBefore) {
    const test::ScratchStore store;
    const SettingsLocation location{store.File(), store.ApplicationKey()};
    store.Plant("", kServiceHostValue, {settings::RegistryType::String, settings::Latin1ToRegistryString(first.Host())});
    TForm1 single(ServiceHostFrom(location, kRefused));
    single.Show();
    // Taken before the next tick, while the log holds exactly one request.
    const std::string singleRequest = first.Received();
    first.SetFailing(true);
    ui::Dispatch(&single.Timer1, [&] { single.Timer1Timer(&single.Timer1); });
    ASSERT_EQ(boxes, Boxes{"HTTP/1.1 500 Oops."});

    // The same service, now as the one line of a list, in place of another single one.
    store.Plant("", kServiceHostValue, {settings::RegistryType::String, settings::Latin1ToRegistryString(kRefused)});
    store.Plant("", kServiceHostsValue, MultiStringData({"", " " + first.Host() + " "}));
    first.SetFailing(false);
    // The log keeps growing, so the new request is whatever follows this position.
    const std::size_t before = first.Received().size();
    TForm1 listed(ServiceHostFrom(location, kRefused));
    listed.Show();
    EXPECT_EQ(first.Received().substr(before), singleRequest);
    EXPECT_EQ(listed.Memo.Text(), "10.0.0.1\n");
    EXPECT_EQ(listed.AnsweringService(), UrlOf(first));
    first.SetFailing(true);
    ui::Dispatch(&listed.Timer1, [&] { listed.Timer1Timer(&listed.Timer1); });
    // The second text is the same as the first: with one service there is no URL in front of the
    // failure, unlike the box for a longer list.
    EXPECT_EQ(boxes, (Boxes{"HTTP/1.1 500 Oops.", "HTTP/1.1 500 Oops."}));
}

// A busy service's Retry-After passes it over until then (on a clock of
// the test's own), and then it is asked again; other failures do not.
TEST(ServiceBackoffTest, ABusyServiceIsPassedOverUntilTheTimeItAskedFor) {
    // Sun, 06 Nov 1994 08:49:37 GMT.
    const ServicesInTurn::Clock::time_point start{std::chrono::seconds(784111777)};
    // A wait is given in seconds or as a date, 08:50:37 less 08:49:37 being 60 s. It is held to 24
    // hours, so 999999 s becomes 86400 s. Text that is neither, a missing header, or a status
    // other than these 429 and 503 rows leaves the service in turn.
    const struct {
        const char* statusLine;
        const char* headers;
        std::optional<std::chrono::seconds> passedOverFor;
    } cases[] = {
        {"HTTP/1.1 503 Service Unavailable", "Retry-After: 120\r\n", std::chrono::seconds(120)},
        {"HTTP/1.1 429 Too Many Requests", "Retry-After: Sun, 06 Nov 1994 08:50:37 GMT\r\n", std::chrono::seconds(60)},
        {"HTTP/1.1 429 Too Many Requests", "Retry-After: 999999\r\n", std::chrono::hours(24)},
        {"HTTP/1.1 503 Service Unavailable", "Retry-After: soon\r\n", std::nullopt},
        {"HTTP/1.1 503 Service Unavailable", "", std::nullopt},
        {"HTTP/1.1 500 Oops", "Retry-After: 120\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine + std::string(" ") + c.headers);
        // New services for each row, so the request counts start from zero.
        AddressService busy, other;
        busy.SetFailing(true, c.statusLine, c.headers);
        other.SetBody("10.0.0.2\n");
        auto now = start;
        // The clock captures the variable by reference, so assigning to it moves time without
        // sleeping.
        ServicesInTurn inTurn([&] { return now; });
        net::TIdHTTP http;
        const auto ask = [&] {
            return inTurn.Ask({busy.Host(), other.Host()}, false, [&](const std::string& url) { return http.Get(url); },
                              kServiceHostsValue).url;
        };
        EXPECT_EQ(ask(), UrlOf(other));
        EXPECT_EQ(busy.Requests(), 1);
        const auto wait = c.passedOverFor.value_or(std::chrono::seconds(0));
        // One second before the wait ends, for instance start + 119 s for a wait of 120 s. Where
        // no wait was taken this is a second before the start, and the busy service is asked again
        // all the same.
        now = start + wait - std::chrono::seconds(1);
        EXPECT_EQ(ask(), UrlOf(other));
        EXPECT_EQ(busy.Requests(), c.passedOverFor ? 1 : 2) << "passed over while the wait lasts";
        if (c.passedOverFor) {
            // A service passed over shows up in the failure text, and that text appears only when
            // nobody answers, so the other one is made to fail for a moment.
            other.SetFailing(true);
            EXPECT_EQ(test::RaisedBy(ask),
                      (test::Raised{"EAddressServicesFailed",
                                    UrlOf(busy) + ": Passed over for 1 s more, as its Retry-After asked.\r\n" +
                                        UrlOf(other) + ": HTTP/1.1 500 Oops."}));
            other.SetFailing(false);
        }
        const int asked = busy.Requests();
        // Exactly at the end of the wait the service is back in turn; the limit itself is not part
        // of the wait. It is still busy, so the answer comes from the other one and the request
        // count is what shows the difference.
        now = start + wait;
        EXPECT_EQ(ask(), UrlOf(other));
        EXPECT_EQ(busy.Requests(), asked + 1) << "asked again once the wait is over";
    }
}

// The IPv6 side takes its own list the same way, over IPv6.
TEST(ServiceListIPv6Test, TheIPv6RefreshAsksItsListInTurnAndTheServicesMustAgreeThere) {
    AddressService failing(Loopback::IPv6), answering(Loopback::IPv6), other(Loopback::IPv6);
    failing.SetFailing(true);
    answering.SetBody("2001:db8::5\n");
    other.SetBody("2001:db8::6\n");
    std::vector<std::string> services{failing.Host(), answering.Host(), other.Host()};
    IPv6Refresh refresh([&] { return Listed(services); });
    // The result comes back as a value with either a reply or a failure, so no window, box or
    // observer is needed.
    IPv6Outcome outcome = refresh.Fetch();
    EXPECT_EQ(outcome.reply, "2001:db8::5\n");
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(refresh.AnsweringService(), UrlOf(answering));
    EXPECT_EQ(failing.Requests(), 1);
    EXPECT_EQ(other.Requests(), 0);

    refresh.SetServicesMustAgree(true);
    // Upper-case letters and a written-out zero group still name 2001:db8::5, so the comparison
    // has to work on the parsed address and not on its spelling. The reply handed on is the one
    // from the service that answered first.
    other.SetBody("2001:DB8:0::5\n");
    outcome = refresh.Fetch();
    EXPECT_EQ(outcome.reply, "2001:db8::5\n") << "the same address, written otherwise";
    EXPECT_EQ(outcome.failure, std::nullopt);

    other.SetBody("2001:db8::6\n");
    outcome = refresh.Fetch();
    // As in the window, a disagreement yields no address at all. The failing service at the top of
    // the list is passed over and not mentioned, since two others did answer.
    EXPECT_EQ(outcome.reply, std::nullopt);
    EXPECT_EQ(outcome.failure, "The address services disagree: " + UrlOf(answering) + " says 2001:db8::5, " +
                                   UrlOf(other) + " says 2001:db8::6.");
}

}  // namespace
}  // namespace tovrin::app
