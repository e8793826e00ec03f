#pragma once
// The byte stream beneath the connection: a socket slot that can be connected
// to a peer, waited on, read from, written to and closed, again and again.
// The program uses the TCP socket (net/transport/TcpSocket.h); tests and fuzzers
// use an in-memory peer that plays a script (tests/support/ScriptedPeer.h).
//
// Every call reports failure as a Windows Sockets error number (0 for
// success), the numbers the connection shows in its messages on every
// platform, and the interface holds no type of any one sockets layer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/transport/IpAddress.h"
#include "net/transport/Tls.h"

namespace tovrin::platform {

struct IoResult {
    std::size_t count = 0;  // bytes moved; 0 with error 0 means the peer closed
    int error = 0;
};

// Not a sockets error number: a termination request ended the wait.
inline constexpr int kTerminationRequested = -1;
// Not a sockets error number: securing the stream, or the secured stream,
// failed; Transport::LastTlsFailure says how.
inline constexpr int kTlsFailed = -2;

enum class Readiness { Readable, TimedOut, Failed, TerminationRequested };

// How starting the system's sockets library went (see Transport::Start).
struct SocketsStart {
    enum class Outcome {
        Started,
        LoadFailed,     // the library could not be loaded
        StartupFailed,  // it loaded, but its start-up call failed
    };
    Outcome outcome = Outcome::Started;
    // After LoadFailed with a nonzero loader error: the system's text for it.
    std::optional<std::string> loadError;
};

class Transport {
public:
    Transport() = default;
    virtual ~Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Starts what the transport needs of the system before its first socket;
    // called once, right after the transport is made. Where there is nothing
    // to start, it has started.
    [[nodiscard]] virtual SocketsStart Start() { return {}; }

    // Makes a new stream socket of `family` in the slot; the one before must be closed.
    [[nodiscard]] virtual int Create(AddressFamily family) noexcept = 0;
    // Binds the local end to any local address of the socket's family and a
    // port the system picks.
    [[nodiscard]] virtual int BindAnyAddress() noexcept = 0;
    // `address` is of the family the socket was made for. kTerminationRequested
    // when a termination request cut the attempt short. timeoutMs < 0 lets
    // the attempt run as long as the system's own does; an attempt past
    // timeoutMs fails with kWsaTimedOut.
    [[nodiscard]] virtual int Connect(const IpAddress& address, std::uint16_t port, int timeoutMs) noexcept = 0;
    // The local and the peer end as address text (dotted for IPv4, as the
    // system writes it for IPv6) and port, read back after connecting.
    [[nodiscard]] virtual int ReadBackAddresses() noexcept = 0;

    // Waits until data, the peer's close or a receive error can be collected;
    // timeoutMs < 0 waits without limit. On Failed, `error` holds the number.
    [[nodiscard]] virtual Readiness WaitReadable(int timeoutMs, int& error) noexcept = 0;
    // Takes up to `size` bytes that have arrived.
    [[nodiscard]] virtual IoResult Receive(char* buffer, std::size_t size) noexcept = 0;
    // Hands over some of `data`, waiting for room while the peer takes
    // nothing; kTerminationRequested when a termination request came first.
    [[nodiscard]] virtual IoResult Send(const char* data, std::size_t size) noexcept = 0;

    // Secures the connected stream with a TLS client handshake for `peer`,
    // the certificate checked before anything more is sent; every later
    // receive, send and wait goes through TLS until the stream is closed.
    // kTlsFailed with LastTlsFailure set, a sockets error number, or
    // kTerminationRequested. A transport without TLS says LibraryUnavailable.
    // timeoutMs >= 0 bounds the handshake further than its own limit does.
    [[nodiscard]] virtual int Secure(const TlsPeer& peer, int timeoutMs) noexcept;
    // How the last kTlsFailed came about.
    [[nodiscard]] virtual const TlsFailure& LastTlsFailure() const noexcept;
    // Once the peer's close has been seen on a secured stream: whether it came
    // without the TLS close, so that the bytes before it may lack their end.
    [[nodiscard]] virtual bool CloseWasCut() const noexcept { return false; }

    // Shuts down the sending direction and closes, ignoring both results.
    virtual void Close() noexcept = 0;
    // Closes as Close does and gives the last error number as the sockets
    // layer holds it afterwards: `lastError`, unless shutting down or closing
    // failed too and left a number of its own.
    [[nodiscard]] virtual int CloseAfterError(int lastError) noexcept = 0;

    // The clock that limits on the time of a read are measured on: the
    // system's steady clock, or the in-memory peer's simulated one.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point Now() const noexcept {
        return std::chrono::steady_clock::now();
    }

    [[nodiscard]] virtual const std::string& LocalAddress() const noexcept = 0;
    [[nodiscard]] virtual std::uint16_t LocalPort() const noexcept = 0;
    [[nodiscard]] virtual const std::string& PeerAddress() const noexcept = 0;
    [[nodiscard]] virtual std::uint16_t PeerPort() const noexcept = 0;
};

// Makes the transport of one net::Connection; called once, when the Connection
// is constructed. The transport then serves each of its connections in turn.
using TransportFactory = std::function<std::unique_ptr<Transport>()>;

// The program's transport: a TCP socket, which Secure turns into a TLS
// stream over the system's TLS library (TlsTransport.h).
[[nodiscard]] TransportFactory TcpTransportFactory();

}  // namespace tovrin::platform
