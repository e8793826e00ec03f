#pragma once
// The few socket calls the test peers make, over POSIX or Windows Sockets.
// The tests' own peers link the sockets library as usual; only the program
// loads it at run time.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>

namespace tovrin::test::sockets {

#ifdef _WIN32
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
#else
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
#endif

}  // namespace tovrin::test::sockets
