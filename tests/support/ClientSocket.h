#pragma once
// Lets a test wait until something the peer did has reached the client's
// socket, without reading from it: the client's own reads then meet exactly
// what a slower or busier machine would also give them.
#ifdef _WIN32
#include "tests/support/SocketCompat.h"
#include <windows.h>
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/transport/TcpSocket.h"
#include "net/transport/TlsTransport.h"

namespace tovrin::test {

// Long enough for any loaded machine; the waits end as soon as the event comes.
inline constexpr std::chrono::milliseconds kClientSocketDeadline = std::chrono::seconds(10);

// What the client's socket is to have seen.
enum class PeerDid {
    Close,  // an orderly close or a reset: a receive would return 0 or fail
    Reset,  // a reset: a receive would fail
};

#ifdef _WIN32
// On Windows the client's socket is at hand, and a receive with MSG_PEEK
// shows what is waiting without taking it. With bytes waiting before a close,
// Windows Sockets cannot show the close without reading them: then the wait
// ends false at the deadline.
inline bool AwaitOnClientSocket(const platform::TcpSocket& client, PeerDid what,
                                std::chrono::milliseconds deadline = kClientSocketDeadline) {
    if (client.Native() == platform::TcpSocket::kNoSocket) return true;  // the client has seen it already and dropped its socket
    const auto socket = static_cast<SOCKET>(client.Native());
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        pollfd entry{socket, POLLIN, 0};
        if (sockets::Poll(&entry, 1, 20) <= 0) continue;
        char byte = 0;
        const int peeked = ::recv(socket, &byte, 1, MSG_PEEK);
        if (peeked == SOCKET_ERROR) return true;
        if (peeked == 0 && what == PeerDid::Close) return true;
        ::Sleep(1);  // bytes, or a close while a reset is awaited: look again
    }
    return false;
}

inline bool AwaitUnreadBytes(const platform::TcpSocket& client, int count,
                             std::chrono::milliseconds deadline = kClientSocketDeadline) {
    const auto socket = static_cast<SOCKET>(client.Native());
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        u_long unread = 0;
        if (::ioctlsocket(socket, FIONREAD, &unread) != 0) return false;
        if (unread >= static_cast<u_long>(count)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        pollfd entry{socket, POLLIN, 0};
        (void)sockets::Poll(&entry, 1, 1);
        ::Sleep(1);
    }
}
#else
// The descriptor of this process's socket whose local end is `client`'s, or
// -1. Only the local end is compared: a reset socket has no peer any more,
// but it keeps its local address.
inline int DescriptorOf(const platform::TcpSocket& client) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == client.LocalPort()) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(folder);
    return found;
}

namespace detail {

// One poll of `fd` that gives way only to the deadline; the revents, 0 when it passed.
inline short PollUntil(int fd, short events, std::chrono::steady_clock::time_point until) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return entry.revents;
        if (ready == 0) return 0;
    }
}

}  // namespace detail

// Waits until the peer's close or reset can be seen on `client`'s socket;
// false when the deadline passed first or the socket is not found.
inline bool AwaitOnClientSocket(const platform::TcpSocket& client, PeerDid what,
                                std::chrono::milliseconds deadline = kClientSocketDeadline) {
    if (client.Native() == platform::TcpSocket::kNoSocket) return true;  // the client has seen it already and dropped its socket
    const int fd = DescriptorOf(client);
    if (fd < 0) return false;
    const auto until = std::chrono::steady_clock::now() + deadline;
    // poll reports an error and a hang-up whatever it is asked for; asking
    // for nothing else waits for the reset alone.
    if (what == PeerDid::Reset) return (detail::PollUntil(fd, 0, until) & POLLERR) != 0;
    return (detail::PollUntil(fd, POLLRDHUP, until) & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Waits until at least `count` received bytes (or the peer's close) wait
// unread on `client`'s socket. The socket's low-water mark makes poll wait
// for them; the client's own mark is put back afterwards.
inline bool AwaitUnreadBytes(const platform::TcpSocket& client, int count,
                             std::chrono::milliseconds deadline = kClientSocketDeadline) {
    const int fd = DescriptorOf(client);
    if (fd < 0) return false;
    int previous = 1;
    socklen_t length = sizeof previous;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &previous, &length) != 0) return false;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &count, sizeof count) != 0) return false;
    (void)detail::PollUntil(fd, POLLIN, std::chrono::steady_clock::now() + deadline);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &previous, sizeof previous);
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 && unread >= count;
}
#endif

// The real socket of a client's transport: the program's TLS stream has it beneath.
inline const platform::TcpSocket& SocketOf(const platform::Transport& client) {
    if (const auto* stream = dynamic_cast<const platform::TlsTransport*>(&client)) return SocketOf(stream->Beneath());
    return dynamic_cast<const platform::TcpSocket&>(client);
}

// The same for a client's transport, which in these tests is the real socket.
inline bool AwaitOnClientSocket(const platform::Transport& client, PeerDid what,
                                std::chrono::milliseconds deadline = kClientSocketDeadline) {
    return AwaitOnClientSocket(SocketOf(client), what, deadline);
}
inline bool AwaitUnreadBytes(const platform::Transport& client, int count,
                             std::chrono::milliseconds deadline = kClientSocketDeadline) {
    return AwaitUnreadBytes(SocketOf(client), count, deadline);
}

}  // namespace tovrin::test
