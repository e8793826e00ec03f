// The waits of ClientSocket.h over POSIX sockets, on Linux through /proc.
#include "tests/support/ClientSocket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdlib>

namespace tovrin::test {
namespace {

// The descriptor of this process's socket whose local end is `client`'s, or
// -1. Only the local end is compared: a reset socket has no peer any more,
// but it keeps its local address.
int DescriptorOf(const platform::TcpSocket& client) {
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

// One poll of `fd` that gives way only to the deadline; the revents, 0 when it passed.
short PollUntil(int fd, short events, std::chrono::steady_clock::time_point until) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return entry.revents;
        if (ready == 0) return 0;
    }
}

}  // namespace

// Waits until the peer's close or reset can be seen on `client`'s socket;
// false when the deadline passed first or the socket is not found.
bool AwaitOnClientSocket(const platform::TcpSocket& client, PeerDid what, std::chrono::milliseconds deadline) {
    if (client.Native() == platform::TcpSocket::kNoSocket) return true;  // the client has seen it already and dropped its socket
    const int fd = DescriptorOf(client);
    if (fd < 0) return false;
    const auto until = std::chrono::steady_clock::now() + deadline;
    // poll reports an error and a hang-up whatever it is asked for; asking
    // for nothing else waits for the reset alone.
    if (what == PeerDid::Reset) return (PollUntil(fd, 0, until) & POLLERR) != 0;
    return (PollUntil(fd, POLLRDHUP, until) & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Waits until at least `count` received bytes (or the peer's close) wait
// unread on `client`'s socket. The socket's low-water mark makes poll wait
// for them; the client's own mark is put back afterwards.
bool AwaitUnreadBytes(const platform::TcpSocket& client, int count, std::chrono::milliseconds deadline) {
    const int fd = DescriptorOf(client);
    if (fd < 0) return false;
    int previous = 1;
    socklen_t length = sizeof previous;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &previous, &length) != 0) return false;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &count, sizeof count) != 0) return false;
    (void)PollUntil(fd, POLLIN, std::chrono::steady_clock::now() + deadline);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &previous, sizeof previous);
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 && unread >= count;
}

}  // namespace tovrin::test
