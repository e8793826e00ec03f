#pragma once
// The test peers' socket calls over Windows Sockets (SocketCompat.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <cstdint>

namespace tovrin::test::sockets {

using Handle = SOCKET;
using Length = int;
using Count = int;  // what recv and send return
inline constexpr Handle kInvalid = INVALID_SOCKET;
inline constexpr int kShutWrite = SD_SEND;
inline constexpr int kNoSignal = 0;  // Windows Sockets raise no signal

// Windows Sockets count their users: every user starts and ends them.
inline bool Start() {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
inline void End() { ::WSACleanup(); }

inline Handle NewStreamSocket(int family = AF_INET) { return ::socket(family, SOCK_STREAM, IPPROTO_TCP); }
inline Handle Accept(Handle listener) { return ::accept(listener, nullptr, nullptr); }
inline int Close(Handle socket) { return ::closesocket(socket); }
inline int Poll(pollfd* entries, unsigned long count, int timeoutMs) { return ::WSAPoll(entries, count, timeoutMs); }
inline int Length32(std::size_t size) { return static_cast<int>(size); }

}  // namespace tovrin::test::sockets
