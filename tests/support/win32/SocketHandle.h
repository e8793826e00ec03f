#pragma once
// A socket of the test peer (ScriptedServer.h): a Windows Sockets SOCKET, an
// unsigned integer of a pointer's size, named without <winsock2.h>.
#include <cstdint>

namespace tovrin::test {

using SocketHandle = std::uintptr_t;

}  // namespace tovrin::test
