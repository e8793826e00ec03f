#pragma once
// A blocking IPv4 stream socket over POSIX. Every call reports failure as a
// Windows Sockets error number (0 for success), the numbers the connection
// above it shows in its messages on every platform. Each wait (the connect,
// readability, room to send) also watches for a termination request and
// gives up when one comes, so that no peer can hold off the program's end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin::platform {

struct IoResult {
    std::size_t count = 0;  // bytes moved; 0 with error 0 means the peer closed
    int error = 0;
};

// Not a sockets error number: a termination request ended the wait.
inline constexpr int kTerminationRequested = -1;

enum class Readiness { Readable, TimedOut, Failed, TerminationRequested };

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket() { Close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    [[nodiscard]] bool IsValid() const noexcept { return fd_ >= 0; }

    [[nodiscard]] int Create() noexcept;
    [[nodiscard]] int BindAnyAddress() noexcept;
    // address: in network byte order. kTerminationRequested when a
    // termination request cut the attempt short.
    [[nodiscard]] int Connect(std::uint32_t address, std::uint16_t port) noexcept;
    // The local and the peer end as dotted text and port, read back from the socket.
    [[nodiscard]] int ReadBackAddresses() noexcept;

    // Waits until data or the peer's close can be read; timeoutMs < 0 waits without limit.
    [[nodiscard]] Readiness WaitReadable(int timeoutMs, int& error) noexcept;
    [[nodiscard]] IoResult Receive(char* buffer, std::size_t size) noexcept;
    // Never raises SIGPIPE: a send to a closed peer is an error number like
    // any other. While the peer takes nothing it waits for room, and gives
    // up with kTerminationRequested when a termination request comes first.
    [[nodiscard]] IoResult Send(const char* data, std::size_t size) noexcept;

    // Shuts down the sending direction and closes, ignoring both results.
    void Close() noexcept;
    // Closes as Close does and gives the last error number as the sockets
    // layer holds it afterwards: `lastError`, unless shutting down or closing
    // failed too and left a number of its own (a reset socket cannot be shut
    // down, for one).
    [[nodiscard]] int CloseAfterError(int lastError) noexcept;

    [[nodiscard]] const std::string& LocalAddress() const noexcept { return localAddress_; }
    [[nodiscard]] std::uint16_t LocalPort() const noexcept { return localPort_; }
    [[nodiscard]] const std::string& PeerAddress() const noexcept { return peerAddress_; }
    [[nodiscard]] std::uint16_t PeerPort() const noexcept { return peerPort_; }

private:
    int fd_ = -1;
    std::string localAddress_;
    std::uint16_t localPort_ = 0;
    std::string peerAddress_;
    std::uint16_t peerPort_ = 0;
};

}  // namespace tovrin::platform
