#include "platform/TcpSocket.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/TerminationRequest.h"
#include "platform/ByteOrder.h"
#include "platform/win32/Winsock.h"

namespace tovrin::platform {
namespace {

using winsock::Api;

// How long one select may run before a wait looks at the termination request
// again: select cannot watch an event, and a stalled peer must not keep the
// program from ending.
constexpr int kSliceMs = 50;

int LastError() noexcept { return winsock::LastError(); }

SOCKET AsSocket(TcpSocket::NativeSocket socket) noexcept { return static_cast<SOCKET>(socket); }

std::string DottedText(const in_addr& address) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

int ReadName(SOCKET socket, bool peer, std::string& address, std::uint16_t& port) {
    sockaddr_in name{};
    int length = sizeof name;
    auto* raw = reinterpret_cast<sockaddr*>(&name);
    const int result = peer ? Api().getpeername(socket, raw, &length) : Api().getsockname(socket, raw, &length);
    if (result != 0) return LastError();
    address = DottedText(name.sin_addr);
    port = PortFromNetwork(name.sin_port);
    return 0;
}

enum class Wait { Ready, TimedOut, Failed, TerminationRequested };
enum class Direction { Read, Write };

// Waits until `socket` can be read (data, the peer's close or an error to
// collect) or written to (for a connect: its outcome, success or failure), or
// until a termination is requested, which wins when both come at once.
// timeoutMs < 0 waits without limit.
Wait WaitFor(SOCKET socket, Direction direction, int timeoutMs) noexcept {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (TerminationRequest::Requested()) return Wait::TerminationRequested;
        long slice = kSliceMs;
        if (timeoutMs >= 0) {
            const ULONGLONG elapsed = ::GetTickCount64() - start;
            const ULONGLONG left = elapsed >= static_cast<ULONGLONG>(timeoutMs) ? 0 : timeoutMs - elapsed;
            slice = static_cast<long>(std::min<ULONGLONG>(left, kSliceMs));
        }
        fd_set watched;
        FD_ZERO(&watched);
        FD_SET(socket, &watched);
        fd_set failed;
        FD_ZERO(&failed);
        FD_SET(socket, &failed);
        timeval limit{slice / 1000, (slice % 1000) * 1000};
        // A failed connect shows in the exception set, a finished one in the write set.
        const int ready = direction == Direction::Read
                              ? Api().select(0, &watched, nullptr, nullptr, &limit)
                              : Api().select(0, nullptr, &watched, &failed, &limit);
        if (ready == SOCKET_ERROR) return Wait::Failed;
        if (ready > 0) return TerminationRequest::Requested() ? Wait::TerminationRequested : Wait::Ready;
        if (timeoutMs >= 0 && ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs)) {
            return Wait::TimedOut;
        }
    }
}

bool SetBlocking(SOCKET socket, bool blocking) noexcept {
    u_long nonBlocking = blocking ? 0 : 1;
    return Api().ioctlsocket(socket, static_cast<long>(FIONBIO), &nonBlocking) == 0;
}

int ClampedSize(std::size_t size) noexcept { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

}  // namespace

TransportFactory TcpTransportFactory() {
    return [] { return std::make_unique<TcpSocket>(); };
}

TcpSocket::~TcpSocket() {
    Close();
    if (started_) winsock::Release();
}

SocketsStart TcpSocket::Start() {
    if (started_) return {};
    SocketsStart outcome = winsock::Acquire();
    started_ = outcome.outcome == SocketsStart::Outcome::Started;
    return outcome;
}

int TcpSocket::Create() noexcept {
    if (!started_) return winsock::kNotInitialised;
    const SOCKET socket = Api().socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return LastError();
    fd_ = static_cast<NativeSocket>(socket);
    return 0;
}

int TcpSocket::BindAnyAddress() noexcept {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = INADDR_ANY;
    any.sin_port = 0;
    return Api().bind(AsSocket(fd_), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 ? 0 : LastError();
}

int TcpSocket::Connect(std::uint32_t address, std::uint16_t port) noexcept {
    const SOCKET socket = AsSocket(fd_);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = PortToNetwork(port);
    // The attempt runs as long as the system's own does, but a termination
    // request must not wait for it: connect without blocking and wait for the
    // outcome next to the request.
    if (!SetBlocking(socket, false)) return LastError();
    if (Api().connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (const int error = LastError(); error != WSAEWOULDBLOCK) return error;
        switch (WaitFor(socket, Direction::Write, -1)) {
            case Wait::TerminationRequested: return kTerminationRequested;
            case Wait::Failed: return LastError();
            case Wait::TimedOut:
            case Wait::Ready: break;
        }
        int error = 0;
        int length = sizeof error;
        if (Api().getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
            return LastError();
        }
        if (error != 0) return error;
    }
    return SetBlocking(socket, true) ? 0 : LastError();
}

int TcpSocket::ReadBackAddresses() noexcept {
    try {
        if (const int error = ReadName(AsSocket(fd_), false, localAddress_, localPort_)) return error;
        return ReadName(AsSocket(fd_), true, peerAddress_, peerPort_);
    } catch (...) {
        return WSAENOBUFS;  // no memory for the address text
    }
}

Readiness TcpSocket::WaitReadable(int timeoutMs, int& error) noexcept {
    switch (WaitFor(AsSocket(fd_), Direction::Read, timeoutMs)) {
        case Wait::Ready: return Readiness::Readable;
        case Wait::TimedOut: return Readiness::TimedOut;
        case Wait::TerminationRequested: return Readiness::TerminationRequested;
        case Wait::Failed: break;
    }
    error = LastError();
    return Readiness::Failed;
}

IoResult TcpSocket::Receive(char* buffer, std::size_t size) noexcept {
    const int received = Api().recv(AsSocket(fd_), buffer, ClampedSize(size), 0);
    if (received == SOCKET_ERROR) return {0, LastError()};
    return {static_cast<std::size_t>(received), 0};
}

IoResult TcpSocket::Send(const char* data, std::size_t size) noexcept {
    // A blocking send waits for room without looking at a termination
    // request; waiting until the socket takes bytes first keeps that wait
    // short for anything up to the socket's buffer, which a request is.
    switch (WaitFor(AsSocket(fd_), Direction::Write, -1)) {
        case Wait::TerminationRequested: return {0, kTerminationRequested};
        case Wait::Failed: return {0, LastError()};
        case Wait::TimedOut:
        case Wait::Ready: break;
    }
    const int sent = Api().send(AsSocket(fd_), data, ClampedSize(size), 0);
    if (sent == SOCKET_ERROR) return {0, LastError()};
    return {static_cast<std::size_t>(sent), 0};
}

void TcpSocket::Close() noexcept { (void)CloseAfterError(0); }

int TcpSocket::CloseAfterError(int lastError) noexcept {
    if (fd_ == kNoSocket) return lastError;
    const SOCKET socket = AsSocket(fd_);
    if (Api().shutdown(socket, SD_SEND) != 0) lastError = LastError();
    if (Api().closesocket(socket) != 0) lastError = LastError();
    fd_ = kNoSocket;
    return lastError;
}

}  // namespace tovrin::platform
