#include "net/transport/TcpSocket.h"

#include "net/transport/SocketCalls.h"
#include "net/transport/TlsTransport.h"
#include "net/transport/WinsockErrors.h"

namespace tovrin::platform {

using sockets::Direction;
using sockets::Wait;

TcpSocket::~TcpSocket() {
    Close();
    if (started_) sockets::StopLibrary();
}

SocketsStart TcpSocket::Start() {
    if (started_) return {};
    SocketsStart outcome = sockets::StartLibrary();
    started_ = outcome.outcome == SocketsStart::Outcome::Started;
    return outcome;
}

int TcpSocket::Create(AddressFamily family) noexcept {
    family_ = family;
    return sockets::Open(socket_, family, started_);
}

int TcpSocket::BindAnyAddress() noexcept { return sockets::BindAnyAddress(socket_, family_); }

int TcpSocket::Connect(const IpAddress& address, std::uint16_t port, int timeoutMs) noexcept {
    // The attempt runs as long as the system's own does, or until timeoutMs,
    // but a termination request must not wait for it: connect without
    // blocking and wait for the outcome next to the request.
    if (!sockets::SetBlocking(socket_, false)) return sockets::LastError();
    const int started = sockets::StartConnect(socket_, address, port);
    if (started == sockets::kConnectPending) {
        switch (sockets::WaitFor(socket_, Direction::Write, timeoutMs)) {
            case Wait::TerminationRequested: return kTerminationRequested;
            case Wait::Failed: return sockets::LastError();
            case Wait::TimedOut:
                if (timeoutMs >= 0) return kWsaTimedOut;
                break;
            case Wait::Ready: break;
        }
        if (const int error = sockets::ConnectOutcome(socket_)) return error;
    } else if (started != 0) {
        return started;
    }
    return sockets::SetBlocking(socket_, true) ? 0 : sockets::LastError();
}

int TcpSocket::ReadBackAddresses() noexcept {
    if (const int error = sockets::ReadName(socket_, family_, false, localAddress_, localPort_)) return error;
    return sockets::ReadName(socket_, family_, true, peerAddress_, peerPort_);
}

Readiness TcpSocket::WaitReadable(int timeoutMs, int& error) noexcept {
    switch (sockets::WaitFor(socket_, Direction::Read, timeoutMs)) {
        case Wait::Ready: return Readiness::Readable;  // data, the peer's close or an error to collect
        case Wait::TimedOut: return Readiness::TimedOut;
        case Wait::TerminationRequested: return Readiness::TerminationRequested;
        case Wait::Failed: break;
    }
    error = sockets::LastError();
    return Readiness::Failed;
}

IoResult TcpSocket::Receive(char* buffer, std::size_t size) noexcept { return sockets::Receive(socket_, buffer, size); }

// What the socket takes at once goes at once; for the rest, room is waited
// for next to the termination request, never inside a blocking send.
IoResult TcpSocket::Send(const char* data, std::size_t size) noexcept {
    for (;;) {
        const IoResult sent = sockets::SendNow(socket_, data, size);
        if (sent.error != kWsaWouldBlock) return sent;
        switch (sockets::WaitFor(socket_, Direction::Write, -1)) {
            case Wait::TerminationRequested: return {0, kTerminationRequested};
            case Wait::Failed: return {0, sockets::LastError()};
            case Wait::TimedOut:
            case Wait::Ready: break;
        }
    }
}

void TcpSocket::Close() noexcept { (void)CloseAfterError(0); }

int TcpSocket::CloseAfterError(int lastError) noexcept {
    if (socket_ == kNoSocket) return lastError;
    if (const int error = sockets::ShutdownSend(socket_)) lastError = error;
    if (const int error = sockets::CloseSocket(socket_)) lastError = error;
    socket_ = kNoSocket;
    return lastError;
}

TransportFactory TcpTransportFactory() {
    return [] { return std::make_unique<TlsTransport>(std::make_unique<TcpSocket>()); };
}

}  // namespace tovrin::platform
