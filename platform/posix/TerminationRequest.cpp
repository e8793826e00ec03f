#include "platform/TerminationRequest.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tovrin::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Lock-free, so that the handler may set and the program may read them.
std::atomic<bool> gRequested{false};
std::atomic<int> gReadEnd{-1};
std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnTerminationSignal(int) { TerminationRequest::Request(); }

}  // namespace

void TerminationRequest::Install() noexcept {
    if (gReadEnd.load() >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gWriteEnd.store(ends[1]);
    gReadEnd.store(ends[0]);
    // A request recorded before the pipe existed still makes it readable.
    if (gRequested.load()) Request();

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t mask;
    sigemptyset(&mask);
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&mask, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
}

void TerminationRequest::Uninstall() noexcept {
    if (gReadEnd.load() < 0) return;
    for (const int signal : kSignals) ::signal(signal, SIG_DFL);
    ::close(gReadEnd.exchange(-1));
    ::close(gWriteEnd.exchange(-1));
    gRequested.store(false);
}

bool TerminationRequest::Requested() noexcept { return gRequested.load(); }

int TerminationRequest::Descriptor() noexcept { return gReadEnd.load(); }
void* TerminationRequest::Event() noexcept { return nullptr; }

void TerminationRequest::Request() noexcept {
    const int saved = errno;
    gRequested.store(true);
    // Nobody reads the byte back (but Reset): the descriptor stays readable
    // for every wait that comes after the request. A full pipe is readable too.
    const int writeEnd = gWriteEnd.load();
    if (writeEnd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = saved;
}

void TerminationRequest::Reset() noexcept {
    gRequested.store(false);
    const int readEnd = gReadEnd.load();
    if (readEnd < 0) return;
    char bytes[64];
    while (::read(readEnd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace tovrin::platform
