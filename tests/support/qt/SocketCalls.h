#pragma once
// The test peers' socket calls over POSIX sockets (SocketCompat.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace tovrin::test::sockets {

using Handle = int;
using Length = socklen_t;
using Count = ssize_t;
inline constexpr Handle kInvalid = -1;
inline constexpr int kShutWrite = SHUT_WR;
inline constexpr int kNoSignal = MSG_NOSIGNAL;

inline bool Start() { return true; }
inline void End() {}

inline Handle NewStreamSocket(int family = AF_INET) { return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline Handle Accept(Handle listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
inline int Close(Handle socket) { return ::close(socket); }
inline int Poll(pollfd* entries, nfds_t count, int timeoutMs) { return ::poll(entries, count, timeoutMs); }
inline std::size_t Length32(std::size_t size) { return size; }

}  // namespace tovrin::test::sockets
