#pragma once
// A blocking IPv4 or IPv6 stream socket, the program's transport, over the system's
// sockets (SocketCalls.h: POSIX or Windows Sockets). Every call reports
// failure as a Windows Sockets error number (0 for success).
// Each wait (the connect, readability, room to send) also watches for a
// termination request and gives up when one comes, so that no peer can hold
// off the program's end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/transport/Transport.h"

namespace tovrin::platform {

class TcpSocket final : public Transport {
public:
    // A file descriptor on POSIX, a SOCKET on Windows.
    using NativeSocket = std::uintptr_t;
    static constexpr NativeSocket kNoSocket = ~NativeSocket{0};

    TcpSocket() = default;
    // Closes the socket, then lets go of the sockets library if it held it.
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    [[nodiscard]] NativeSocket Native() const noexcept { return socket_; }

    // On Windows loads WS2_32.DLL by name and starts it for version 2.2, once
    // per process: the library stays until the last started socket is
    // destroyed. POSIX sockets need nothing started.
    [[nodiscard]] SocketsStart Start() override;

    [[nodiscard]] int Create(AddressFamily family) noexcept override;
    [[nodiscard]] int BindAnyAddress() noexcept override;
    [[nodiscard]] int Connect(const IpAddress& address, std::uint16_t port, int timeoutMs) noexcept override;
    [[nodiscard]] int ReadBackAddresses() noexcept override;

    [[nodiscard]] Readiness WaitReadable(int timeoutMs, int& error) noexcept override;
    [[nodiscard]] IoResult Receive(char* buffer, std::size_t size) noexcept override;
    // Never raises SIGPIPE: a send to a closed peer is an error number like any other.
    [[nodiscard]] IoResult Send(const char* data, std::size_t size) noexcept override;

    void Close() noexcept override;
    // A reset socket cannot be shut down, for one, and leaves its own number.
    [[nodiscard]] int CloseAfterError(int lastError) noexcept override;

    [[nodiscard]] const std::string& LocalAddress() const noexcept override { return localAddress_; }
    [[nodiscard]] std::uint16_t LocalPort() const noexcept override { return localPort_; }
    [[nodiscard]] const std::string& PeerAddress() const noexcept override { return peerAddress_; }
    [[nodiscard]] std::uint16_t PeerPort() const noexcept override { return peerPort_; }

private:
    NativeSocket socket_ = kNoSocket;
    AddressFamily family_ = AddressFamily::IPv4;  // of the socket made last
    bool started_ = false;  // holds the sockets library
    std::string localAddress_;
    std::uint16_t localPort_ = 0;
    std::string peerAddress_;
    std::uint16_t peerPort_ = 0;
};

}  // namespace tovrin::platform
