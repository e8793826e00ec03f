#pragma once
// Word from the system that its addresses or routes may have changed: a VPN
// came up, the computer joined another network, a cable was plugged. Only
// that something changed is told, never what: what the address is now, only
// the address service says. On Linux the kernel's route notifications, on
// Windows the IP helper's change notifications.
#include <functional>
#include <memory>

namespace tovrin::ui {

// A source of change reports, told to `changed` from the event loop (the
// main loop or a box's) for as long as it lives. One report may stand for
// many changes. Made by MakeSystemNetworkChangeSource, or by a test.
class NetworkChangeSource {
public:
    NetworkChangeSource() = default;
    NetworkChangeSource(const NetworkChangeSource&) = delete;
    NetworkChangeSource& operator=(const NetworkChangeSource&) = delete;
    virtual ~NetworkChangeSource() = default;
};

using NetworkChanged = std::function<void()>;
using NetworkChangeSourceMaker = std::function<std::unique_ptr<NetworkChangeSource>(NetworkChanged changed)>;

// The system's own source. Null where the system gives none (no route
// socket, no IP helper): the program then runs as it would without it.
[[nodiscard]] std::unique_ptr<NetworkChangeSource> MakeSystemNetworkChangeSource(NetworkChanged changed);

}  // namespace tovrin::ui
