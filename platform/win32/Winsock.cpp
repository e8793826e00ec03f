/*
 * Loads the sockets library at run time and shares one loaded copy among its holders. The first
 * Acquire loads the DLL, looks up its functions and runs WSAStartup; later ones only raise a
 * count, and the Release that brings it to zero cleans up and unloads. Every successful Acquire
 * therefore needs one Release. The function table is handed out without the lock and its pointers
 * are null while nobody holds the library, so callers must hold it for as long as they use the
 * table.
 */
#include "platform/win32/Winsock.h"

#include <windows.h>

#include <mutex>
#include <string>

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
    // If Windows has no text for the code, the pointer stays null and the length 0, which gives an
    // empty message.
    std::string message(text != nullptr ? text : "", length);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

template <typename Function>
bool Find(HMODULE library, const char* name, Function& function) {
    // GetProcAddress gives every export as one function type.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
    return function != nullptr;
}

// Stops at the first missing name, so the loader error that Acquire reads next belongs to that
// name.
bool FindAll(HMODULE library, Functions& f) {
    return Find(library, "WSAStartup", f.WSAStartup) && Find(library, "WSACleanup", f.WSACleanup) &&
           Find(library, "WSAGetLastError", f.WSAGetLastError) && Find(library, "socket", f.socket) &&
           Find(library, "bind", f.bind) && Find(library, "connect", f.connect) &&
           Find(library, "getsockname", f.getsockname) && Find(library, "getpeername", f.getpeername) &&
           Find(library, "getsockopt", f.getsockopt) && Find(library, "ioctlsocket", f.ioctlsocket) &&
           Find(library, "gethostbyname", f.gethostbyname) && Find(library, "select", f.select) &&
           Find(library, "recv", f.recv) && Find(library, "send", f.send) && Find(library, "shutdown", f.shutdown) &&
           Find(library, "closesocket", f.closesocket);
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
    const HMODULE library = ::LoadLibraryA(gLibraryName);
    if (library == nullptr) {
        if (const DWORD code = ::GetLastError(); code != 0) failed.loadError = SystemMessage(code);
        return failed;
    }
    Functions functions;
    if (!FindAll(library, functions)) {
        // A library of that name without the sockets functions is no sockets library.
        const DWORD code = ::GetLastError();
        ::FreeLibrary(library);
        if (code != 0) failed.loadError = SystemMessage(code);
        return failed;
    }
    // All three or none: one missing function clears the others, so testing a single pointer is
    // enough. IPv4 works without them.
    if (!Find(library, "getaddrinfo", functions.getaddrinfo) || !Find(library, "freeaddrinfo", functions.freeaddrinfo) ||
        !Find(library, "inet_ntop", functions.inet_ntop)) {
        functions.getaddrinfo = nullptr;
        functions.freeaddrinfo = nullptr;
        functions.inet_ntop = nullptr;
    }
    WSADATA data{};
    if (functions.WSAStartup(gVersion, &data) != 0) {
        ::FreeLibrary(library);
        failed.outcome = SocketsStart::Outcome::StartupFailed;
        return failed;
    }
    // The shared state is set only after every step has succeeded, so a failed attempt leaves the
    // count at 0 and the next Acquire tries again from the start.
    gLibrary = library;
    gFunctions = functions;
    gHolders = 1;
    return {};
}

void Release() noexcept {
    const std::lock_guard lock(gMutex);
    // A Release without a holder does nothing. With two holders, the first call takes the count
    // from 2 to 1 and returns; the second reaches 0 and goes on to unload.
    if (gHolders == 0 || --gHolders > 0) return;
    // Must run before FreeLibrary, while the code behind the pointer is still loaded.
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

// Takes effect at the next Acquire that loads the library, not on one already held. Null or 0
// restores the default. Only the pointer to the name is kept, so the text must outlive its use.
void SetSocketsLibrary(const char* fileName, unsigned short version) {
    const std::lock_guard lock(winsock::gMutex);
    winsock::gLibraryName = fileName != nullptr ? fileName : winsock::kLibraryName;
    winsock::gVersion = version != 0 ? version : winsock::kVersion;
}

}  // namespace tovrin::platform::ForTesting
