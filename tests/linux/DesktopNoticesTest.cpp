// Desktop notices against a notification service on a private session bus
// (the test runs under dbus-run-session): a fake service in this process
// records what reaches it, or the bus has no service at all.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/DesktopNotices.h"
#include "tests/support/PumpUntil.h"

namespace tovrin::ui {
namespace {

const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// What a Notify call carried; texts in UTF-8.
struct Notice {
    std::string applicationName;
    // 0 marks a first notice; a later one carries the id that the service answered to the one
    // before.
    uint replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::string desktopEntry;
    int expireTimeout = 0;
};

// Stands on a bus connection of its own, apart from sessionBus(), so a notice crosses the real bus
// although sender and receiver share a process. As a virtual object it gets the raw messages in
// handleMessage and answers them there. That needs a running event loop, which is why the tests
// pump before they look at `notices`.
class FakeNotificationService final : public QDBusVirtualObject {
public:
    FakeNotificationService(QStringList capabilities, bool failNotify)
        : capabilities_(std::move(capabilities)),
          failNotify_(failNotify),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"))) {
        // The object goes up before the name, so whoever sees the name owned also finds the path
        // answered. If the path is refused, the name is not asked for; Registered() is false after
        // either failure.
        registered_ = bus_.registerVirtualObject(kPath, this) && bus_.registerService(kName);
    }
    ~FakeNotificationService() override {
        // The next instance takes the same bus name and connection name, as in the second round of
        // the markup test, so both have to be given back here.
        bus_.unregisterService(kName);
        bus_.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    [[nodiscard]] bool Registered() const { return registered_; }

    QString introspect(const QString&) const override { return {}; }

    // True tells Qt that the message was answered here; false lets Qt send the error reply for an
    // unknown call.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QStringLiteral("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities_)));
        } else if (message.member() == QStringLiteral("Notify")) {
            const QList<QVariant> a = message.arguments();
            if (a.size() == 8) {
                // a[5], the actions, is passed over. a[6], the hints map, arrives as a
                // QDBusArgument still to be unpacked, hence qdbus_cast. A call with another number
                // of arguments leaves no record but is still answered.
                notices.push_back(Notice{a[0].toString().toStdString(), a[1].toUInt(), a[2].toString().toStdString(),
                                         a[3].toString().toStdString(), a[4].toString().toStdString(),
                                         qdbus_cast<QVariantMap>(a[6]).value("desktop-entry").toString().toStdString(),
                                         a[7].toInt()});
            }
            // The count already includes this call, so the first notice gets 41 + 1 = 42 and the
            // second 43. A refused call has been recorded as well. The id must be a uint, since
            // the reply's D-Bus type follows from the QVariant's.
            connection.send(failNotify_ ? message.createErrorReply(QStringLiteral("org.example.Error.Full"),
                                                                   QStringLiteral("no room"))
                                        : message.createReply(QVariant(uint(41 + notices.size()))));
        } else {
            return false;
        }
        return true;
    }

    std::vector<Notice> notices;

private:
    QStringList capabilities_;
    bool failNotify_;
    QDBusConnection bus_;
    bool registered_ = false;
};

class DesktopNoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus: run under dbus-run-session";
    }

    TDesktopNotices MakeNotices() {
        return TDesktopNotices("Tovrin", "tovrin", "org.example.tovrin",
                               [this](const std::string& title, const std::string& body) {
                                   fellBack.emplace_back(title, body);
                               });
    }

    std::vector<std::pair<std::string, std::string>> fellBack;
};

TEST_F(DesktopNoticesTest, TheBodyIsPlainTextAlsoWhereTheServiceReadsMarkup) {
    const struct {
        const char* what;
        QStringList capabilities;
        const char* body;  // UTF-8
    } cases[] = {
        {"markup", {"body", "body-markup"}, "From 10.0.0.1 to &lt;b&gt;x&amp;amp;&lt;/b&gt; \u00e9"},
        {"no markup", {"body"}, "From 10.0.0.1 to <b>x&amp;</b> \u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNotificationService service(c.capabilities, false);
        ASSERT_TRUE(service.Registered());
        TDesktopNotices notices = MakeNotices();
        // \xe9 is a single byte, é in Latin-1 and not valid UTF-8; the expected bodies hold that
        // letter in UTF-8, so the conversion is checked along with the escaping.
        notices.Show("Public IP address changed", "From 10.0.0.1 to <b>x&amp;</b> \xe9");
        ASSERT_TRUE(test::PumpUntil([&] { return !service.notices.empty(); }));
        const Notice& notice = service.notices[0];
        EXPECT_EQ(notice.body, c.body);
        EXPECT_EQ(notice.summary, "Public IP address changed");
        EXPECT_EQ(notice.applicationName, "Tovrin");
        EXPECT_EQ(notice.icon, "tovrin");
        EXPECT_EQ(notice.desktopEntry, "org.example.tovrin");
        EXPECT_EQ(notice.replacesId, 0u);
        EXPECT_EQ(notice.expireTimeout, -1);
        EXPECT_TRUE(fellBack.empty());
    }
}

TEST_F(DesktopNoticesTest, EachNoticeReplacesTheOneBefore) {
    FakeNotificationService service({"body"}, false);
    ASSERT_TRUE(service.Registered());
    TDesktopNotices notices = MakeNotices();
    notices.Show("t", "first");
    ASSERT_TRUE(test::PumpUntil([&] { return service.notices.size() == 1; }));
    // The service records a call before its reply has travelled back. Without this pause the
    // second notice could leave before the id 42 is known here.
    test::PumpFor(std::chrono::milliseconds(100));  // the answer with its id
    notices.Show("t", "second");
    ASSERT_TRUE(test::PumpUntil([&] { return service.notices.size() == 2; }));
    EXPECT_EQ(service.notices[1].replacesId, 42u) << "the id the service gave the first";
}

TEST_F(DesktopNoticesTest, WithoutAServiceOrWhenItRefusesTheNoticeGoesToTheFallback) {
    for (const bool serviceRuns : {false, true}) {
        SCOPED_TRACE(serviceRuns ? "the service refuses" : "no service");
        // The fixture lasts through both rounds, so an entry left by the first would end the
        // second one's wait at once.
        fellBack.clear();
        std::optional<FakeNotificationService> service;
        if (serviceRuns) service.emplace(QStringList{"body"}, true);
        TDesktopNotices notices = MakeNotices();
        notices.Show("Public IP address changed", "From a to b");
        ASSERT_TRUE(test::PumpUntil([&] { return !fellBack.empty(); }));
        EXPECT_EQ(fellBack, (std::vector<std::pair<std::string, std::string>>{
                                {"Public IP address changed", "From a to b"}}));
    }
}

TEST_F(DesktopNoticesTest, AnAnswerAfterTheNoticesAreGoneIsDropped) {
    // The service refuses on purpose: a refusal that still got through would show in `fellBack`,
    // while a granted id would leave no trace there.
    FakeNotificationService service({"body"}, true);
    {
        TDesktopNotices notices = MakeNotices();
        // Nothing is pumped between Show and the end of this scope, so the answer is handled, if
        // at all, after the notices are gone.
        notices.Show("t", "b");
    }
    test::PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(fellBack.empty());
}

}  // namespace
}  // namespace tovrin::ui
