#pragma once
// Windows Sockets 2, loaded from WS2_32.DLL at run time: the program does not
// link the library, so a system without it still starts and reports the
// failure in words. Started by the first holder, ended after the last.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/transport/Transport.h"

namespace tovrin::platform::winsock {

// The library's functions the program calls.
struct Functions {
    decltype(&::WSAStartup) WSAStartup = nullptr;
    decltype(&::WSACleanup) WSACleanup = nullptr;
    decltype(&::WSAGetLastError) WSAGetLastError = nullptr;
    decltype(&::socket) socket = nullptr;
    decltype(&::bind) bind = nullptr;
    decltype(&::connect) connect = nullptr;
    decltype(&::getsockname) getsockname = nullptr;
    decltype(&::getpeername) getpeername = nullptr;
    decltype(&::getsockopt) getsockopt = nullptr;
    decltype(&::ioctlsocket) ioctlsocket = nullptr;
    decltype(&::gethostbyname) gethostbyname = nullptr;
    decltype(&::select) select = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::send) send = nullptr;
    decltype(&::shutdown) shutdown = nullptr;
    decltype(&::closesocket) closesocket = nullptr;
    // For IPv6 only, and looked for apart from the rest: a library without
    // them still serves IPv4, and an IPv6 call then fails with WSAEAFNOSUPPORT.
    decltype(&::getaddrinfo) getaddrinfo = nullptr;
    decltype(&::freeaddrinfo) freeaddrinfo = nullptr;
    decltype(&::inet_ntop) inet_ntop = nullptr;
};

// Loads and starts the library unless a holder has already; every Started
// outcome must be matched by one Release.
[[nodiscard]] SocketsStart Acquire();
void Release() noexcept;
// Whether somebody holds the library now.
[[nodiscard]] bool Started() noexcept;

// A Windows Sockets number of its own for calls made before the library has
// started (WSANOTINITIALISED).
inline constexpr int kNotInitialised = 10093;

// The functions, while somebody holds the library; null pointers before.
[[nodiscard]] const Functions& Api() noexcept;

// The Windows Sockets number of the calling thread's last failed call.
[[nodiscard]] inline int LastError() noexcept { return Api().WSAGetLastError(); }

}  // namespace tovrin::platform::winsock

namespace tovrin::platform::ForTesting {

// Makes the next loads ask for another library file (nullptr: WS2_32.DLL again)
// and another version of the sockets interface (0: 2.2), so that tests can
// see a failed load and a refused start-up. Takes effect when nobody holds
// the library.
void SetSocketsLibrary(const char* fileName, unsigned short version);

}  // namespace tovrin::platform::ForTesting
