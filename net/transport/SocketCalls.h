#pragma once
// What each port gives the socket (TcpSocket.h): the system's socket calls,
// one each, with failures as Windows Sockets numbers. How a connect, a
// receive wait and a send go, and when a termination request ends them, is
// the socket's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/transport/TcpSocket.h"

namespace tovrin::platform::sockets {

using Socket = TcpSocket::NativeSocket;

enum class Direction { Read, Write };
enum class Wait { Ready, TimedOut, Failed, TerminationRequested };

// A connect started without blocking that has not finished yet.
inline constexpr int kConnectPending = -2;

// The library (Windows Sockets) for one more holder; POSIX has none to start.
[[nodiscard]] SocketsStart StartLibrary();
void StopLibrary() noexcept;

// The Windows Sockets number of the calling thread's last failed call.
[[nodiscard]] int LastError() noexcept;

// A stream socket of `family`, not inherited by child processes.
[[nodiscard]] int Open(Socket& socket, AddressFamily family, bool libraryStarted) noexcept;
[[nodiscard]] int BindAnyAddress(Socket socket, AddressFamily family) noexcept;
[[nodiscard]] bool SetBlocking(Socket socket, bool blocking) noexcept;
// Starts a connect on a socket that does not block: 0 when it finished at
// once, kConnectPending while it goes on, else the error.
[[nodiscard]] int StartConnect(Socket socket, const IpAddress& address, std::uint16_t port) noexcept;
// How a pending connect ended, once the socket is writable: 0 or the error.
[[nodiscard]] int ConnectOutcome(Socket socket) noexcept;
// Waits until the socket can be read (data, the peer's close or an error to
// collect) or written (for a connect: its outcome), or until a termination is
// requested, which wins when both come at once. timeoutMs < 0 waits without limit.
[[nodiscard]] Wait WaitFor(Socket socket, Direction direction, int timeoutMs) noexcept;
// The local or the peer end of a socket of `family`: its address as text and its port.
[[nodiscard]] int ReadName(Socket socket, AddressFamily family, bool peer, std::string& address,
                           std::uint16_t& port) noexcept;
[[nodiscard]] IoResult Receive(Socket socket, char* buffer, std::size_t size) noexcept;
// Sends what the socket takes now, without waiting for room and without
// SIGPIPE; error kWsaWouldBlock when it takes nothing now.
[[nodiscard]] IoResult SendNow(Socket socket, const char* data, std::size_t size) noexcept;
[[nodiscard]] int ShutdownSend(Socket socket) noexcept;
[[nodiscard]] int CloseSocket(Socket socket) noexcept;

}  // namespace tovrin::platform::sockets
