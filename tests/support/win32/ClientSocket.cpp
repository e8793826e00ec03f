// The waits of ClientSocket.h over Windows Sockets.
#include "tests/support/ClientSocket.h"

#include "tests/support/SocketCompat.h"

#include <windows.h>

namespace tovrin::test {

// On Windows the client's socket is at hand, and a receive with MSG_PEEK
// shows what is waiting without taking it. With bytes waiting before a close,
// Windows Sockets cannot show the close without reading them: then the wait
// ends false at the deadline.
bool AwaitOnClientSocket(const platform::TcpSocket& client, PeerDid what, std::chrono::milliseconds deadline) {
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

bool AwaitUnreadBytes(const platform::TcpSocket& client, int count, std::chrono::milliseconds deadline) {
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

}  // namespace tovrin::test
