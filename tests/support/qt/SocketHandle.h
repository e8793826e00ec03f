#pragma once
// A socket of the test peer (ScriptedServer.h): a descriptor.
namespace tovrin::test {

using SocketHandle = int;

}  // namespace tovrin::test
