#pragma once
// A request to end the program from outside it: log-off, system shutdown or
// a stop from the terminal reach a Linux program as SIGTERM, SIGHUP or SIGINT.
// The handlers only record the request and make a descriptor readable, so
// that every blocking wait of the program can watch it next to what it waits
// for, and the window layer can watch it from its event loop.
//
// On Windows the request sets a manual-reset event: the window layer sets it
// when the session ends (WM_ENDSESSION), and the console's Ctrl+C, Ctrl+Break
// and close events set it from the thread Windows runs their handler on. The
// socket waits look at it between short selects.
namespace tovrin::platform {

namespace ForTesting {
struct TerminationProbe;  // see TerminationTestSeam.h
}

class TerminationRequest {
public:
    TerminationRequest() = delete;

    // Handles SIGTERM, SIGHUP and SIGINT from now on, and unblocks them in
    // case whoever started the program left them blocked: a signal that was
    // already waiting is recorded at once. On Windows: makes the event and
    // handles the console's events. Calling it again does nothing.
    static void Install() noexcept;

    // Whether a termination has been asked for since Install (or the last Reset).
    [[nodiscard]] static bool Requested() noexcept;
    // Readable from the request on and staying so; -1 before Install. A
    // negative descriptor is ignored by poll, so waits can always list it.
    // Always -1 on Windows.
    [[nodiscard]] static int Descriptor() noexcept;
    // On Windows the event (a HANDLE), signalled from the request on and
    // staying so; null before Install. Always null on POSIX.
    [[nodiscard]] static void* Event() noexcept;

    // What a signal does, for callers on the program's side. Async-signal-safe;
    // on Windows callable from any thread.
    static void Request() noexcept;

private:
    friend struct ForTesting::TerminationProbe;
    // Gives the three signals back their default action and forgets any request.
    static void Uninstall() noexcept;
    // Forgets a request, so that a test can go on after it.
    static void Reset() noexcept;
};

}  // namespace tovrin::platform
