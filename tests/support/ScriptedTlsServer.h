#pragma once
// The tests' misbehaving TLS address service, tests/support/tls/scripted-tls-server.py,
// on a free port of 127.0.0.1 with the tests' localhost certificate: its
// paths cut a counted body without the TLS close, stay silent, or drip.
// Stopped with the object.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

namespace tovrin::test {

class ScriptedTlsServer {
public:
    // Throws std::runtime_error when the server does not start.
    ScriptedTlsServer();
    ~ScriptedTlsServer();
    ScriptedTlsServer(const ScriptedTlsServer&) = delete;
    ScriptedTlsServer& operator=(const ScriptedTlsServer&) = delete;

    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }

private:
    std::FILE* output_ = nullptr;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tovrin::test
