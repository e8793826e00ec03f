#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/WinsockErrors.h"

namespace tovrin::platform {
namespace {

int LastError() noexcept { return WinsockErrorFromErrno(errno); }

int ReadName(int fd, bool peer, std::string& address, std::uint16_t& port) noexcept {
    sockaddr_in name{};
    socklen_t length = sizeof name;
    auto* raw = reinterpret_cast<sockaddr*>(&name);
    const int result = peer ? getpeername(fd, raw, &length) : getsockname(fd, raw, &length);
    if (result != 0) return LastError();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &name.sin_addr, text, sizeof text);
    address = text;
    port = ntohs(name.sin_port);
    return 0;
}

}  // namespace

int TcpSocket::Create() noexcept {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd_ < 0 ? LastError() : 0;
}

int TcpSocket::BindAnyAddress() noexcept {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 ? 0 : LastError();
}

int TcpSocket::Connect(std::uint32_t address, std::uint16_t port) noexcept {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
    if (errno != EINTR) return LastError();
    // A signal cut the wait short, but the attempt goes on; a second connect
    // could only report it as already in progress or already connected, so
    // wait for its outcome instead.
    pollfd entry{fd_, POLLOUT, 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) return LastError();
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return LastError();
    return error == 0 ? 0 : WinsockErrorFromErrno(error);
}

int TcpSocket::ReadBackAddresses() noexcept {
    if (const int error = ReadName(fd_, false, localAddress_, localPort_)) return error;
    return ReadName(fd_, true, peerAddress_, peerPort_);
}

Readiness TcpSocket::WaitReadable(int timeoutMs, int& error) noexcept {
    pollfd entry{fd_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (ready > 0) return Readiness::Readable;  // data, the peer's close or an error to collect
        if (ready == 0) return Readiness::TimedOut;
        if (errno != EINTR) {
            error = LastError();
            return Readiness::Failed;
        }
    }
}

IoResult TcpSocket::Receive(char* buffer, std::size_t size) noexcept {
    for (;;) {
        const ssize_t received = ::recv(fd_, buffer, size, 0);
        if (received >= 0) return {static_cast<std::size_t>(received), 0};
        if (errno != EINTR) return {0, LastError()};
    }
}

IoResult TcpSocket::Send(const char* data, std::size_t size) noexcept {
    for (;;) {
        const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (sent >= 0) return {static_cast<std::size_t>(sent), 0};
        if (errno != EINTR) return {0, LastError()};
    }
}

void TcpSocket::Close() noexcept { (void)CloseAfterError(0); }

int TcpSocket::CloseAfterError(int lastError) noexcept {
    if (fd_ < 0) return lastError;
    if (::shutdown(fd_, SHUT_WR) != 0) lastError = LastError();
    if (::close(fd_) != 0) lastError = LastError();
    fd_ = -1;
    return lastError;
}

}  // namespace tovrin::platform
