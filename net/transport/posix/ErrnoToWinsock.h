#pragma once
// POSIX errors and resolver results as the Windows Sockets numbers that the
// sockets layer reports on every platform (see WinsockErrors.h), one table each.
namespace tovrin::platform {

// An errno value of the last sockets call as a Windows Sockets number. Numbers
// without a counterpart become 20000 + errno, which has no text.
[[nodiscard]] int WinsockErrorFromErrno(int error) noexcept;

// A getaddrinfo result (with errno for EAI_SYSTEM) as a Windows Sockets number.
[[nodiscard]] int WinsockErrorFromResolver(int result, int error) noexcept;

}  // namespace tovrin::platform
