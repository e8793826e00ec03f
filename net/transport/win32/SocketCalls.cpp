// The socket calls on Windows Sockets, through the functions of WS2_32.DLL
// loaded at run time.
#include "net/transport/SocketCalls.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/NumberText.h"
#include "net/transport/PeerName.h"
#include "platform/TerminationRequest.h"
#include "net/transport/WinsockErrors.h"
#include "net/transport/win32/Winsock.h"

namespace tovrin::platform::sockets {
namespace {

using winsock::Api;

// How long one select may run before a wait looks at the termination request
// and the thread's messages again: select cannot watch an event or the
// message queue, and a stalled peer must not keep the program from ending.
constexpr int kSliceMs = 50;

SOCKET AsSocket(Socket socket) noexcept { return static_cast<SOCKET>(socket); }

int Domain(AddressFamily family) noexcept { return family == AddressFamily::IPv6 ? AF_INET6 : AF_INET; }

using PeerName = platform::PeerName<sockaddr_in, sockaddr_in6>;

int ClampedSize(std::size_t size) noexcept { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

std::string DottedText(const in_addr& address) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    return platform::DecimalText(bytes[0]) + "." + platform::DecimalText(bytes[1]) + "." +
           platform::DecimalText(bytes[2]) + "." + platform::DecimalText(bytes[3]);
}

// One select of at most `sliceMs`: > 0 when the socket is ready, 0 when the
// time ran out, SOCKET_ERROR when select failed.
int SelectOnce(SOCKET socket, Direction direction, long sliceMs) noexcept {
    fd_set watched;
    FD_ZERO(&watched);
    FD_SET(socket, &watched);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    timeval limit{sliceMs / 1000, (sliceMs % 1000) * 1000};
    // A failed connect shows in the exception set, a finished one in the write set.
    return direction == Direction::Read ? Api().select(0, &watched, nullptr, nullptr, &limit)
                                        : Api().select(0, nullptr, &watched, &failed, &limit);
}

// Between two selects the wait hears what the desktop asks of the program.
// Messages that other threads and processes send to the thread's windows are
// handled now, as every long wait of a window's thread must: the end of the
// session (WM_QUERYENDSESSION, then WM_ENDSESSION) is sent, and its handling
// saves the settings and requests the termination. A close posted to one of
// the program's windows (WM_CLOSE, as taskkill sends it) ends the wait like a
// termination request; the loop takes the close itself afterwards.
void HearFromTheDesktop() noexcept {
    MSG message{};
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (::PeekMessageA(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0) TerminationRequest::Request();
}

}  // namespace

SocketsStart StartLibrary() { return winsock::Acquire(); }
void StopLibrary() noexcept { winsock::Release(); }

int LastError() noexcept { return winsock::LastError(); }

int Open(Socket& socket, AddressFamily family, bool libraryStarted) noexcept {
    if (!libraryStarted) return winsock::kNotInitialised;
    // Without the library's IPv6 functions no IPv6 address could be looked up or read back.
    if (family == AddressFamily::IPv6 && Api().inet_ntop == nullptr) return WSAEAFNOSUPPORT;
    const SOCKET opened = Api().socket(Domain(family), SOCK_STREAM, IPPROTO_TCP);
    if (opened == INVALID_SOCKET) return LastError();
    socket = static_cast<Socket>(opened);
    return 0;
}

int BindAnyAddress(Socket socket, AddressFamily family) noexcept {
    if (family == AddressFamily::IPv6) {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_port = 0;  // the unspecified address is all zeros
        return Api().bind(AsSocket(socket), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 ? 0
                                                                                                       : LastError();
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = INADDR_ANY;
    any.sin_port = 0;
    return Api().bind(AsSocket(socket), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 ? 0 : LastError();
}

bool SetBlocking(Socket socket, bool blocking) noexcept {
    u_long nonBlocking = blocking ? 0 : 1;
    return Api().ioctlsocket(AsSocket(socket), static_cast<long>(FIONBIO), &nonBlocking) == 0;
}

int StartConnect(Socket socket, const IpAddress& address, std::uint16_t port) noexcept {
    PeerName peer{};
    const auto length = static_cast<int>(FillPeerName<AF_INET, AF_INET6>(peer, address, port));
    if (Api().connect(AsSocket(socket), reinterpret_cast<const sockaddr*>(&peer), length) == 0) return 0;
    const int error = LastError();
    return error == WSAEWOULDBLOCK ? kConnectPending : error;
}

int ConnectOutcome(Socket socket) noexcept {
    int error = 0;
    int length = sizeof error;
    if (Api().getsockopt(AsSocket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        return LastError();
    }
    return error;
}

Wait WaitFor(Socket socket, Direction direction, int timeoutMs) noexcept {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        HearFromTheDesktop();
        if (TerminationRequest::Requested()) return Wait::TerminationRequested;
        long slice = kSliceMs;
        if (timeoutMs >= 0) {
            const ULONGLONG elapsed = ::GetTickCount64() - start;
            const ULONGLONG left = elapsed >= static_cast<ULONGLONG>(timeoutMs) ? 0 : timeoutMs - elapsed;
            slice = static_cast<long>(std::min<ULONGLONG>(left, kSliceMs));
        }
        const int ready = SelectOnce(AsSocket(socket), direction, slice);
        if (ready == SOCKET_ERROR) return Wait::Failed;
        if (ready > 0) return TerminationRequest::Requested() ? Wait::TerminationRequested : Wait::Ready;
        if (timeoutMs >= 0 && ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs)) {
            return Wait::TimedOut;
        }
    }
}

int ReadName(Socket socket, AddressFamily family, bool peer, std::string& address, std::uint16_t& port) noexcept {
    if (family == AddressFamily::IPv6) {
        sockaddr_in6 name{};
        int length = sizeof name;
        auto* raw = reinterpret_cast<sockaddr*>(&name);
        const SOCKET s = AsSocket(socket);
        const int result = peer ? Api().getpeername(s, raw, &length) : Api().getsockname(s, raw, &length);
        if (result != 0) return LastError();
        char text[INET6_ADDRSTRLEN] = {};
        if (Api().inet_ntop(AF_INET6, &name.sin6_addr, text, sizeof text) == nullptr) return LastError();
        try {
            address = text;
        } catch (...) {
            return kWsaNoBufferSpace;
        }
        port = PortFromNetwork(name.sin6_port);
        return 0;
    }
    sockaddr_in name{};
    int length = sizeof name;
    auto* raw = reinterpret_cast<sockaddr*>(&name);
    const SOCKET s = AsSocket(socket);
    const int result = peer ? Api().getpeername(s, raw, &length) : Api().getsockname(s, raw, &length);
    if (result != 0) return LastError();
    try {
        address = DottedText(name.sin_addr);
    } catch (...) {
        return kWsaNoBufferSpace;
    }
    port = PortFromNetwork(name.sin_port);
    return 0;
}

IoResult Receive(Socket socket, char* buffer, std::size_t size) noexcept {
    const int received = Api().recv(AsSocket(socket), buffer, ClampedSize(size), 0);
    if (received == SOCKET_ERROR) return {0, LastError()};
    return {static_cast<std::size_t>(received), 0};
}

// The socket blocks: a send is made only once select says it takes bytes, so
// that the wait for room happens where a termination request is watched.
IoResult SendNow(Socket socket, const char* data, std::size_t size) noexcept {
    const int ready = SelectOnce(AsSocket(socket), Direction::Write, 0);
    if (ready == SOCKET_ERROR) return {0, LastError()};
    if (ready == 0) return {0, kWsaWouldBlock};
    const int sent = Api().send(AsSocket(socket), data, ClampedSize(size), 0);
    if (sent == SOCKET_ERROR) return {0, LastError()};
    return {static_cast<std::size_t>(sent), 0};
}

int ShutdownSend(Socket socket) noexcept { return Api().shutdown(AsSocket(socket), SD_SEND) == 0 ? 0 : LastError(); }
int CloseSocket(Socket socket) noexcept { return Api().closesocket(AsSocket(socket)) == 0 ? 0 : LastError(); }

}  // namespace tovrin::platform::sockets
