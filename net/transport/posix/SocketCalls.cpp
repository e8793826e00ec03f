// The socket calls on POSIX.
#include "net/transport/SocketCalls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/transport/PeerName.h"
#include "platform/TerminationRequest.h"
#include "net/transport/WinsockErrors.h"
#include "net/transport/posix/ErrnoToWinsock.h"

namespace tovrin::platform::sockets {
namespace {

int Fd(Socket socket) noexcept { return static_cast<int>(socket); }

int Domain(AddressFamily family) noexcept { return family == AddressFamily::IPv6 ? AF_INET6 : AF_INET; }

using PeerName = platform::PeerName<sockaddr_in, sockaddr_in6>;

}  // namespace

// POSIX sockets need no library set up, so starting returns a default result and stopping does
// nothing.
SocketsStart StartLibrary() { return {}; }
void StopLibrary() noexcept {}

// Reads errno, so it must run straight after the failed call, before another call can overwrite
// it.
int LastError() noexcept { return WinsockErrorFromErrno(errno); }

// The socket argument is written only on success. SOCK_CLOEXEC sets the flag in the same step as
// the creation, so a program started from another thread cannot inherit the descriptor.
int Open(Socket& socket, AddressFamily family, bool /*libraryStarted*/) noexcept {
    const int fd = ::socket(Domain(family), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return LastError();
    socket = static_cast<Socket>(fd);
    return 0;
}

int BindAnyAddress(Socket socket, AddressFamily family) noexcept {
    if (family == AddressFamily::IPv6) {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        // Port 0 lets the system choose a free port.
        any.sin6_port = 0;
        return ::bind(Fd(socket), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 ? 0 : LastError();
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    return ::bind(Fd(socket), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 ? 0 : LastError();
}

bool SetBlocking(Socket socket, bool blocking) noexcept {
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = ::fcntl(Fd(socket), F_GETFL);
    if (flags < 0) return false;
    return ::fcntl(Fd(socket), F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

int StartConnect(Socket socket, const IpAddress& address, std::uint16_t port) noexcept {
    PeerName peer{};
    const auto length = static_cast<socklen_t>(FillPeerName<AF_INET, AF_INET6>(peer, address, port));
    if (::connect(Fd(socket), reinterpret_cast<const sockaddr*>(&peer), length) == 0) return 0;
    // An interrupted connect carries on in the background, just like one in progress, so both
    // count as pending and the call is not repeated. The outcome is read with ConnectOutcome once
    // the socket turns writable.
    return errno == EINPROGRESS || errno == EINTR ? kConnectPending : LastError();
}

// Reading SO_ERROR also clears it, so the outcome should be kept: a second call can return 0 after
// a failed connect. A failure of getsockopt itself is reported through errno instead.
int ConnectOutcome(Socket socket) noexcept {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return LastError();
    return error != 0 ? WinsockErrorFromErrno(error) : 0;
}

// A signal that cuts the wait short starts it again; a termination signal has
// left the request's descriptor readable by then.
Wait WaitFor(Socket socket, Direction direction, int timeoutMs) noexcept {
    const short events = direction == Direction::Read ? POLLIN : POLLOUT;
    pollfd entries[2] = {{Fd(socket), events, 0}, {TerminationRequest::Descriptor(), POLLIN, 0}};
    for (;;) {
        // Tested before each poll, so a request that is already set ends the wait even if the
        // socket is ready, and one noticed after EINTR is not waited past.
        if (TerminationRequest::Requested()) return Wait::TerminationRequested;
        const int ready = ::poll(entries, 2, timeoutMs < 0 ? -1 : timeoutMs);
        // Termination wins when both descriptors are ready. Ready also covers an error or hang-up
        // on the socket, which poll reports unasked; the next socket call then returns the actual
        // error.
        if (ready > 0) return entries[1].revents != 0 ? Wait::TerminationRequested : Wait::Ready;
        if (ready == 0) return Wait::TimedOut;
        if (errno != EINTR) return Wait::Failed;
    }
}

// Gives the remote end's name if peer is true, otherwise the local one. Address and port are
// assigned only after the system call has succeeded, and the port last, so a failure leaves the
// port untouched.
int ReadName(Socket socket, AddressFamily family, bool peer, std::string& address, std::uint16_t& port) noexcept {
    if (family == AddressFamily::IPv6) {
        sockaddr_in6 name{};
        socklen_t length = sizeof name;
        auto* raw = reinterpret_cast<sockaddr*>(&name);
        const int result = peer ? ::getpeername(Fd(socket), raw, &length) : ::getsockname(Fd(socket), raw, &length);
        if (result != 0) return LastError();
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &name.sin6_addr, text, sizeof text);
        // The string assignment may allocate. An exception leaving this noexcept function would
        // end the program, so it becomes an error number.
        try {
            address = text;
        } catch (...) {
            return kWsaNoBufferSpace;
        }
        port = ntohs(name.sin6_port);
        return 0;
    }
    sockaddr_in name{};
    socklen_t length = sizeof name;
    auto* raw = reinterpret_cast<sockaddr*>(&name);
    const int result = peer ? ::getpeername(Fd(socket), raw, &length) : ::getsockname(Fd(socket), raw, &length);
    if (result != 0) return LastError();
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &name.sin_addr, text, sizeof text);
    try {
        address = text;
    } catch (...) {
        return kWsaNoBufferSpace;
    }
    port = ntohs(name.sin_port);
    return 0;
}

// Waits or not according to the socket's blocking mode. For a non-zero size, 0 bytes with error 0
// means the peer has finished sending. Only an interrupted call is repeated.
IoResult Receive(Socket socket, char* buffer, std::size_t size) noexcept {
    for (;;) {
        const ssize_t received = ::recv(Fd(socket), buffer, size, 0);
        if (received >= 0) return {static_cast<std::size_t>(received), 0};
        if (errno != EINTR) return {0, LastError()};
    }
}

// May accept fewer bytes than asked, for example 1000 of 4096, so the caller must send the rest
// from the returned count.
IoResult SendNow(Socket socket, const char* data, std::size_t size) noexcept {
    for (;;) {
        // MSG_DONTWAIT keeps this call from waiting even on a blocking socket. MSG_NOSIGNAL turns
        // a write to a closed connection into EPIPE, reported as 10058, where SIGPIPE would by
        // default end the process.
        const ssize_t sent = ::send(Fd(socket), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) return {static_cast<std::size_t>(sent), 0};
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, kWsaWouldBlock};
        if (errno != EINTR) return {0, LastError()};
    }
}

// Closes only the sending direction; data from the peer can still be received.
int ShutdownSend(Socket socket) noexcept { return ::shutdown(Fd(socket), SHUT_WR) == 0 ? 0 : LastError(); }
// Not repeated after EINTR: Linux has released the descriptor by then, and a second close could
// hit one that another thread has just opened.
int CloseSocket(Socket socket) noexcept { return ::close(Fd(socket)) == 0 ? 0 : LastError(); }

}  // namespace tovrin::platform::sockets
