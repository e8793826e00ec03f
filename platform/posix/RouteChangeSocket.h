#pragma once
// The kernel's notifications of changed addresses and routes, on a
// NETLINK_ROUTE socket: what the desktop's own network tools listen to, with
// no daemon between. The messages are only taken as "something changed":
// their contents are never read, so nothing the kernel or another namespace
// sends can mislead the program or make it keep memory.
#include <cstddef>

namespace tovrin::platform {

// One read takes at most this much; what is longer is cut by the kernel and
// counts the same. The kernel's own advice for route messages is one page.
inline constexpr std::size_t kRouteNotificationReadBytes = 8192;
// Reads in one drain, so that a flood of messages cannot hold the event loop:
// what is left makes the socket readable again, for the next turn of the loop.
inline constexpr int kRouteNotificationReadsPerDrain = 64;

class RouteChangeSocket {
public:
    // Opens the socket, non-blocking, subscribed to IPv4 and IPv6 address
    // and route changes. Valid() tells whether the system gave it.
    RouteChangeSocket() noexcept;
    ~RouteChangeSocket();
    RouteChangeSocket(const RouteChangeSocket&) = delete;
    RouteChangeSocket& operator=(const RouteChangeSocket&) = delete;

    [[nodiscard]] bool Valid() const noexcept { return fd_ >= 0; }
    // The descriptor to wait on for reading.
    [[nodiscard]] int Descriptor() const noexcept { return fd_; }

    // Reads what is waiting, and tells whether anything was: a message, or
    // the kernel's word that messages were lost for want of room.
    [[nodiscard]] bool Drain() noexcept;

private:
    int fd_ = -1;
};

}  // namespace tovrin::platform
