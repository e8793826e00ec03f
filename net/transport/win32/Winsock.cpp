#include "net/transport/win32/Winsock.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "platform/win32/LibraryFunction.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::platform::winsock {
namespace {

constexpr const char* kLibraryName = "WS2_32.DLL";
constexpr WORD kVersion = MAKEWORD(2, 2);

// Sockets may be started from any thread (a test's server has its own).
std::mutex gMutex;
int gHolders = 0;
HMODULE gLibrary = nullptr;
Functions gFunctions;
const char* gLibraryName = kLibraryName;
WORD gVersion = kVersion;

// The system's text for a loader error, without the line break it ends with.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message(text != nullptr ? text : "", length);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

bool FindAll(HMODULE library, Functions& f) {
    return FindFunction(library, "WSAStartup", f.WSAStartup) && FindFunction(library, "WSACleanup", f.WSACleanup) &&
           FindFunction(library, "WSAGetLastError", f.WSAGetLastError) && FindFunction(library, "socket", f.socket) &&
           FindFunction(library, "bind", f.bind) && FindFunction(library, "connect", f.connect) &&
           FindFunction(library, "getsockname", f.getsockname) && FindFunction(library, "getpeername", f.getpeername) &&
           FindFunction(library, "getsockopt", f.getsockopt) && FindFunction(library, "ioctlsocket", f.ioctlsocket) &&
           FindFunction(library, "gethostbyname", f.gethostbyname) && FindFunction(library, "select", f.select) &&
           FindFunction(library, "recv", f.recv) && FindFunction(library, "send", f.send) &&
           FindFunction(library, "shutdown", f.shutdown) && FindFunction(library, "closesocket", f.closesocket);
}

}  // namespace

SocketsStart Acquire() {
    const std::lock_guard lock(gMutex);
    if (gHolders > 0) {
        ++gHolders;
        return {};
    }
    SocketsStart failed;
    failed.outcome = SocketsStart::Outcome::LoadFailed;
    LoadedLibrary library(::LoadLibraryA(gLibraryName));
    if (!library) {
        if (const DWORD code = ::GetLastError(); code != 0) failed.loadError = SystemMessage(code);
        return failed;
    }
    Functions functions;
    if (!FindAll(library.Get(), functions)) {
        // A library of that name without the sockets functions is no sockets library.
        if (const DWORD code = ::GetLastError(); code != 0) failed.loadError = SystemMessage(code);
        return failed;
    }
    if (!FindFunction(library.Get(), "getaddrinfo", functions.getaddrinfo) ||
        !FindFunction(library.Get(), "freeaddrinfo", functions.freeaddrinfo) ||
        !FindFunction(library.Get(), "inet_ntop", functions.inet_ntop)) {
        functions.getaddrinfo = nullptr;
        functions.freeaddrinfo = nullptr;
        functions.inet_ntop = nullptr;
    }
    WSADATA data{};
    if (functions.WSAStartup(gVersion, &data) != 0) {
        failed.outcome = SocketsStart::Outcome::StartupFailed;
        return failed;
    }
    gLibrary = library.Keep();
    gFunctions = functions;
    gHolders = 1;
    return {};
}

void Release() noexcept {
    const std::lock_guard lock(gMutex);
    if (gHolders == 0 || --gHolders > 0) return;
    gFunctions.WSACleanup();
    ::FreeLibrary(gLibrary);
    gLibrary = nullptr;
    gFunctions = {};
}

const Functions& Api() noexcept { return gFunctions; }

bool Started() noexcept {
    const std::lock_guard lock(gMutex);
    return gHolders > 0;
}

}  // namespace tovrin::platform::winsock

namespace tovrin::platform::ForTesting {

void SetSocketsLibrary(const char* fileName, unsigned short version) {
    const std::lock_guard lock(winsock::gMutex);
    winsock::gLibraryName = fileName != nullptr ? fileName : winsock::kLibraryName;
    winsock::gVersion = version != 0 ? version : winsock::kVersion;
}

}  // namespace tovrin::platform::ForTesting
