/*
 * Shows notices through the desktop's notification service on the D-Bus session bus, without
 * blocking the caller. Each notice takes two calls in turn: one asks what the service can do, and
 * its answer decides how the body is written for the second, which shows the notice. Answers
 * arrive through the event loop, so a loop has to run for a notice to appear. Where the bus or
 * either call fails, the fallback gets the title and body instead.
 */
#include "ui/DesktopNotices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "ui/qt/Latin1.h"

namespace tovrin::ui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How long a call may wait for the service's answer before it counts as lost.
constexpr int kCallTimeoutMs = 10000;
// -1 asks the service to keep the notice up for as long as it usually does.
constexpr int kServerChosenTimeout = -1;

QDBusMessage MethodCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

class TDesktopNotices::Impl {
public:
    Impl(std::string applicationName, std::string iconName, std::string desktopEntry, Fallback fallback)
        : applicationName_(FromBytes(applicationName)),
          iconName_(FromBytes(iconName)),
          desktopEntry_(FromBytes(desktopEntry)),
          fallback_(std::move(fallback)) {}

    void Show(const std::string& title, const std::string& body) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // Here the fallback runs before Show() returns; after a failed call it runs later,
            // from the event loop.
            Fall(title, body);
            return;
        }
        // Whether the body is read as markup decides how it must be written.
        Await(bus.asyncCall(MethodCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs),
              [this, title, body](const QDBusMessage& reply) {
                  // An absent service and a call that timed out both arrive as an error message,
                  // so this one test covers them.
                  if (reply.type() != QDBusMessage::ReplyMessage) {
                      Fall(title, body);
                      return;
                  }
                  // An answer without arguments counts as a service that takes plain text.
                  const bool markup = !reply.arguments().isEmpty() &&
                                      reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
                  Notify(title, body, markup);
              });
    }

private:
    void Notify(const std::string& title, const std::string& body, bool markup) {
        QString text = FromBytes(body);
        // With markup, "a < b" must go out as "a &lt; b", or the "<" could be read as the start of
        // a tag. A plain text service would show the escape itself, so there the body stays as it
        // is.
        if (markup) text = text.toHtmlEscaped();
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);
        QDBusMessage call = MethodCall(QStringLiteral("Notify"));
        // Qt picks the D-Bus type of each argument from its C++ type, so the types and their order
        // must match the service's method: lastId_ has to stay unsigned, and the empty list keeps
        // the place of the actions.
        call << applicationName_ << lastId_ << iconName_ << FromBytes(title) << text << QStringList() << hints
             << kServerChosenTimeout;
        Await(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs),
              [this, title, body](const QDBusMessage& reply) {
                  if (reply.type() != QDBusMessage::ReplyMessage) {
                      // The captured body is the original one, so the fallback never sees the
                      // escaped text.
                      Fall(title, body);
                      return;
                  }
                  // The id is known only once the answer is in; after a failure the earlier id is
                  // kept.
                  if (!reply.arguments().isEmpty()) lastId_ = reply.arguments().first().toUInt();
              });
    }

    // Runs `then` with the answer once it is in; dropped with this object.
    template <typename Then>
    void Await(const QDBusPendingCall& pending, Then then) {
        auto* watcher = new QDBusPendingCallWatcher(pending, &context_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                         [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                             // The watcher is still sending its signal here, so it is deleted
                             // later, from the event loop, and `then` can still read the reply.
                             finished->deleteLater();
                             then(finished->reply());
                         });
    }

    void Fall(const std::string& title, const std::string& body) const {
        // Without a fallback the notice is dropped silently.
        if (fallback_) fallback_(title, body);
    }

    QString applicationName_;
    QString iconName_;
    QString desktopEntry_;
    Fallback fallback_;
    // The id of the last notice shown, which the next one replaces; 0 for none.
    uint lastId_ = 0;
    // Parent of the watchers and receiver of their signals. Declared last, it is destroyed first,
    // which ends the pending callbacks while the members they reach through `this` still exist.
    QObject context_;
};

TDesktopNotices::TDesktopNotices(std::string applicationName, std::string iconName, std::string desktopEntry,
                                 Fallback fallback)
    : impl_(std::make_unique<Impl>(std::move(applicationName), std::move(iconName), std::move(desktopEntry),
                                   std::move(fallback))) {}

TDesktopNotices::~TDesktopNotices() = default;

void TDesktopNotices::Show(std::string_view title, std::string_view body) {
    impl_->Show(std::string(title), std::string(body));
}

}  // namespace tovrin::ui
