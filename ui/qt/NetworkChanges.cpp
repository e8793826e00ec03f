// The kernel's route notifications (platform/posix/RouteChangeSocket.h),
// watched from Qt's event loop.
#include <QSocketNotifier>

#include "platform/posix/RouteChangeSocket.h"
#include "ui/NetworkChanges.h"

namespace tovrin::ui {
namespace {

class RouteNotifications final : public NetworkChangeSource {
public:
    RouteNotifications(std::unique_ptr<platform::RouteChangeSocket> socket, NetworkChanged changed)
        : socket_(std::move(socket)),
          changed_(std::move(changed)),
          notifier_(socket_->Descriptor(), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
            if (socket_->Drain()) changed_();
        });
    }

private:
    std::unique_ptr<platform::RouteChangeSocket> socket_;
    NetworkChanged changed_;
    // Goes first, before the socket it watches is closed.
    QSocketNotifier notifier_;
};

}  // namespace

std::unique_ptr<NetworkChangeSource> MakeSystemNetworkChangeSource(NetworkChanged changed) {
    auto socket = std::make_unique<platform::RouteChangeSocket>();
    if (!socket->Valid()) return nullptr;
    return std::make_unique<RouteNotifications>(std::move(socket), std::move(changed));
}

}  // namespace tovrin::ui
