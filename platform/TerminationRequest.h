#pragma once
// A request to end the program from outside it: log-off, system shutdown or
// a stop from the terminal reach a Linux program as SIGTERM, SIGHUP or SIGINT.
// The handlers only record the request and make a descriptor readable, so
// that every blocking wait of the program can watch it next to what it waits
// for, and the window layer can watch it from its event loop.
namespace tovrin::platform {

class TerminationRequest {
public:
    TerminationRequest() = delete;

    // Handles SIGTERM, SIGHUP and SIGINT from now on, and unblocks them in
    // case whoever started the program left them blocked: a signal that was
    // already waiting is recorded at once. Calling it again does nothing.
    static void Install() noexcept;
    // Gives the three signals back their default action and forgets any request.
    static void Uninstall() noexcept;

    // Whether a termination has been asked for since Install (or the last Reset).
    [[nodiscard]] static bool Requested() noexcept;
    // Readable from the request on and staying so; -1 before Install. A
    // negative descriptor is ignored by poll, so waits can always list it.
    [[nodiscard]] static int Descriptor() noexcept;

    // What a signal does, for callers on the program's side. Async-signal-safe.
    static void Request() noexcept;
    // Forgets a request, so that a test can go on after it.
    static void Reset() noexcept;
};

}  // namespace tovrin::platform
