#pragma once
// Failures of the sockets layer are reported with the Windows Sockets error
// numbers and texts, the same on every platform. On Windows the numbers are
// the system's own; POSIX errors are mapped onto them (posix/ErrnoToWinsock.h).
#include <string_view>

namespace tovrin::platform {

inline constexpr int kWsaWouldBlock = 10035;
inline constexpr int kWsaConnectionAborted = 10053;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaNoBufferSpace = 10055;
inline constexpr int kWsaShutdown = 10058;
inline constexpr int kWsaAddressInUse = 10048;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaConnectionRefused = 10061;

// The text of a Windows Sockets number; empty for numbers without one.
[[nodiscard]] std::string_view WinsockErrorText(int number) noexcept;

}  // namespace tovrin::platform
