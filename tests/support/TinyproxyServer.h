#pragma once
// A real HTTP proxy for the tests: tinyproxy from the system, in the
// foreground on a free 127.0.0.1 port, with a configuration and log of its
// own in a scratch folder. Stopped with the object.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace tovrin::test {

class TinyproxyServer {
public:
    // Tunnels (CONNECT) are allowed to `connectPorts` only. Throws
    // std::runtime_error when tinyproxy is missing or will not start.
    explicit TinyproxyServer(const std::vector<std::uint16_t>& connectPorts);
    ~TinyproxyServer();
    TinyproxyServer(const TinyproxyServer&) = delete;
    TinyproxyServer& operator=(const TinyproxyServer&) = delete;

    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }
    // The request lines tinyproxy received, in order, as its log tells them;
    // waits up to 2 s for at least `count` of them.
    [[nodiscard]] std::vector<std::string> RequestLines(std::size_t count) const;

private:
    void Stop() noexcept;

    ScratchFolder folder_{"tinyproxy"};
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace tovrin::test
