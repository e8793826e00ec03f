#include "platform/TerminationRequest.h"

#include <windows.h>

#include <atomic>

namespace tovrin::platform {
namespace {

std::atomic<bool> gRequested{false};
std::atomic<HANDLE> gEvent{nullptr};

// Runs on a thread of its own that Windows starts for the console event.
// Answering TRUE keeps the default handler from ending the process at once:
// the program ends through its own close, which saves the settings.
BOOL WINAPI OnConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            TerminationRequest::Request();
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

void TerminationRequest::Install() noexcept {
    if (gEvent.load() != nullptr) return;
    const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) return;
    gEvent.store(event);
    // A request recorded before the event existed still signals it.
    if (gRequested.load()) ::SetEvent(event);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void TerminationRequest::Uninstall() noexcept {
    const HANDLE event = gEvent.exchange(nullptr);
    if (event == nullptr) return;
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    ::CloseHandle(event);
    gRequested.store(false);
}

bool TerminationRequest::Requested() noexcept { return gRequested.load(); }

int TerminationRequest::Descriptor() noexcept { return -1; }

void* TerminationRequest::Event() noexcept { return gEvent.load(); }

void TerminationRequest::Request() noexcept {
    gRequested.store(true);
    if (const HANDLE event = gEvent.load(); event != nullptr) ::SetEvent(event);
}

void TerminationRequest::Reset() noexcept {
    gRequested.store(false);
    if (const HANDLE event = gEvent.load(); event != nullptr) ::ResetEvent(event);
}

}  // namespace tovrin::platform
