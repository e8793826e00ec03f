#pragma once
// A real nginx from the system, started on a free loopback port with the
// project's configuration and stopped with the object.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/support/ScratchFolder.h"

namespace tovrin::test {

class NginxServer {
public:
    // Throws std::runtime_error when nginx cannot be started.
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }
    [[nodiscard]] std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    // The access log so far: one line per request, "connection requests request-line".
    [[nodiscard]] std::string AccessLog() const;

private:
    void Stop() noexcept;

    // Its configuration, logs and temporary files.
    ScratchFolder prefix_{"nginx"};
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace tovrin::test
