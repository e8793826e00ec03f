/*
 * Turns the kernel's address and route notifications into a yes or no: the constructor subscribes,
 * and Drain empties the queue once the descriptor is readable.
 */
#include "platform/posix/RouteChangeSocket.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tovrin::platform {

RouteChangeSocket::RouteChangeSocket() noexcept {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    // fd_ is set only after the bind succeeds, so after a failure Valid() and Drain() answer false
    // and the destructor closes nothing.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RouteChangeSocket::~RouteChangeSocket() {
    if (fd_ >= 0) ::close(fd_);
}

bool RouteChangeSocket::Drain() noexcept {
    if (fd_ < 0) return false;
    std::array<char, kRouteNotificationReadBytes> buffer;
    bool anything = false;
    // One call takes at most 64 reads of 8192 bytes, 512 KiB; an interrupted read uses up one of
    // them too.
    for (int read = 0; read < kRouteNotificationReadsPerDrain; ++read) {
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got >= 0) {
            anything = true;
        } else if (errno == ENOBUFS) {
            anything = true;  // the socket's queue ran over: changes came that were dropped
        } else if (errno != EINTR) {
            break;  // EAGAIN: drained
        }
    }
    return anything;
}

}  // namespace tovrin::platform
