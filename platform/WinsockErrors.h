#pragma once
// Failures of the sockets layer are reported with the Windows Sockets error
// numbers and texts, the same on every platform; POSIX errors and resolver
// results are mapped onto them here, in one table each. On Windows the
// numbers are the system's own and need no mapping.
#include <string_view>

namespace tovrin::platform {

inline constexpr int kWsaConnectionAborted = 10053;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaShutdown = 10058;
inline constexpr int kWsaAddressInUse = 10048;

#ifndef _WIN32
// An errno value of the last sockets call as a Windows Sockets number. Numbers
// without a counterpart become 20000 + errno, which has no text.
[[nodiscard]] int WinsockErrorFromErrno(int error) noexcept;

// A getaddrinfo result (with errno for EAI_SYSTEM) as a Windows Sockets number.
[[nodiscard]] int WinsockErrorFromResolver(int result, int error) noexcept;
#endif

// The text of a Windows Sockets number; empty for numbers without one.
[[nodiscard]] std::string_view WinsockErrorText(int number) noexcept;

}  // namespace tovrin::platform
