#pragma once
// Lets a test wait until something the peer did has reached the client's
// socket, without reading from it: the client's own reads then meet exactly
// what a slower or busier machine would also give them.
#include <chrono>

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

// Waits until the peer's close or reset can be seen on `client`'s socket;
// false when the deadline passed first (or, on Linux, the socket is not found).
bool AwaitOnClientSocket(const platform::TcpSocket& client, PeerDid what,
                         std::chrono::milliseconds deadline = kClientSocketDeadline);

// Waits until at least `count` received bytes (or the peer's close) wait
// unread on `client`'s socket.
bool AwaitUnreadBytes(const platform::TcpSocket& client, int count,
                      std::chrono::milliseconds deadline = kClientSocketDeadline);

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
