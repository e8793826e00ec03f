#pragma once
#include <string>

namespace tovrin::net {

// "Socket Error # %d\r\n%s": the Windows Sockets number and its text, which is
// empty for numbers without one.
[[nodiscard]] std::string SocketErrorMessage(int number);

[[noreturn]] void RaiseSocketError(int number);

}  // namespace tovrin::net
