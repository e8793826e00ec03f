/*
 * Runs one blocking IPv4 TCP connection whose waits for connecting, sending and readability also
 * end on a termination request. The order is Create, BindAnyAddress if wanted, Connect, then
 * ReadBackAddresses, Send and Receive. Connect, Send and WaitReadable go through WaitFor, which
 * polls the socket beside the request's descriptor. Receive does not, so a caller that must notice
 * a request calls WaitReadable first. Close and the destructor both end in CloseAfterError, which
 * sets fd_ to -1 so that a second close does nothing.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/TerminationRequest.h"
#include "platform/posix/ErrnoToWinsock.h"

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

enum class Wait { Ready, TimedOut, Failed, TerminationRequested };

// Waits until `fd` has one of `events`, or until a termination is requested,
// which wins when both come at once. timeoutMs < 0 waits without limit. A
// signal that cuts the wait short starts it again; a termination signal has
// left the request's descriptor readable by then.
Wait WaitFor(int fd, short events, int timeoutMs) noexcept {
    pollfd entries[2] = {{fd, events, 0}, {TerminationRequest::Descriptor(), POLLIN, 0}};
    for (;;) {
        if (TerminationRequest::Requested()) return Wait::TerminationRequested;
        const int ready = ::poll(entries, 2, timeoutMs < 0 ? -1 : timeoutMs);
        // Any event on the socket counts as Ready, errors and hang-ups included; the next call on
        // it finds out which.
        if (ready > 0) return entries[1].revents != 0 ? Wait::TerminationRequested : Wait::Ready;
        if (ready == 0) return Wait::TimedOut;
        if (errno != EINTR) return Wait::Failed;
    }
}

bool SetBlocking(int fd, bool blocking) noexcept {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

}  // namespace

TransportFactory TcpTransportFactory() {
    return [] { return std::make_unique<TcpSocket>(); };
}

TcpSocket::~TcpSocket() { Close(); }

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

// `address` is in network byte order, as LookupHost gives it, while `port` is in host order: port
// 80 goes out as the bytes 0x00 0x50.
int TcpSocket::Connect(std::uint32_t address, std::uint16_t port) noexcept {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    // The attempt runs as long as the system's own does, but a termination
    // request must not wait for it: connect without blocking and wait for the
    // outcome next to the request.
    if (!SetBlocking(fd_, false)) return LastError();
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        // After EINTR the attempt goes on in the background just as after EINPROGRESS, so both
        // wait for its outcome.
        if (errno != EINPROGRESS && errno != EINTR) return LastError();
        switch (WaitFor(fd_, POLLOUT, -1)) {
            case Wait::TerminationRequested: return kTerminationRequested;
            case Wait::Failed: return LastError();
            case Wait::TimedOut:
            case Wait::Ready: break;
        }
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return LastError();
        if (error != 0) return WinsockErrorFromErrno(error);
    }
    // Receive expects a blocking socket: on a non-blocking one it would return an error whenever
    // no data was there yet.
    return SetBlocking(fd_, true) ? 0 : LastError();
}

// Needs a connected socket, since getpeername fails without a peer. If the local end cannot be
// read, the peer's fields are left as they were.
int TcpSocket::ReadBackAddresses() noexcept {
    if (const int error = ReadName(fd_, false, localAddress_, localPort_)) return error;
    return ReadName(fd_, true, peerAddress_, peerPort_);
}

Readiness TcpSocket::WaitReadable(int timeoutMs, int& error) noexcept {
    switch (WaitFor(fd_, POLLIN, timeoutMs)) {
        case Wait::Ready: return Readiness::Readable;  // data, the peer's close or an error to collect
        case Wait::TimedOut: return Readiness::TimedOut;
        case Wait::TerminationRequested: return Readiness::TerminationRequested;
        case Wait::Failed: break;
    }
    error = LastError();
    return Readiness::Failed;
}

IoResult TcpSocket::Receive(char* buffer, std::size_t size) noexcept {
    for (;;) {
        const ssize_t received = ::recv(fd_, buffer, size, 0);
        if (received >= 0) return {static_cast<std::size_t>(received), 0};
        if (errno != EINTR) return {0, LastError()};
    }
}

// Returns after the first piece the system accepts, which may be shorter than `size`: of 1000
// bytes with 600 accepted, the caller still has 400 to send.
IoResult TcpSocket::Send(const char* data, std::size_t size) noexcept {
    for (;;) {
        // MSG_DONTWAIT makes a full send buffer return at once, so the waiting happens in WaitFor,
        // where a termination request can end it.
        const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) return {static_cast<std::size_t>(sent), 0};
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            switch (WaitFor(fd_, POLLOUT, -1)) {
                case Wait::TerminationRequested: return {0, kTerminationRequested};
                case Wait::Failed: return {0, LastError()};
                case Wait::TimedOut:
                case Wait::Ready: continue;
            }
        }
        if (errno != EINTR) return {0, LastError()};
    }
}

void TcpSocket::Close() noexcept { (void)CloseAfterError(0); }

// Passes `lastError` through unless shutdown or close fails, whose number then replaces it; when
// both fail, that of close stands.
int TcpSocket::CloseAfterError(int lastError) noexcept {
    if (fd_ < 0) return lastError;
    if (::shutdown(fd_, SHUT_WR) != 0) lastError = LastError();
    if (::close(fd_) != 0) lastError = LastError();
    fd_ = -1;
    return lastError;
}

}  // namespace tovrin::platform
