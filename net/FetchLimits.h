#pragma once
// How long one fetch of the HTTP client may go on, so that no service holds
// the window for ever: each wait for data ends after `silence` without any,
// and the reply must be complete `reply` after its request has gone; either
// fails the fetch with "Read Timeout". With `whole`, the fetch ends that long
// after it began, its connect and TLS handshake included; without it the
// connect runs as long as the system's own does. With `body`, a successful
// reply's body fails at its first byte past that many, as past the client's
// own limit (which a larger `body` does not raise).
#include <chrono>
#include <cstddef>
#include <optional>

namespace tovrin::net {

struct FetchLimits {
    std::chrono::milliseconds silence{30000};
    std::chrono::milliseconds reply{120000};
    std::optional<std::chrono::milliseconds> whole = std::nullopt;
    std::optional<std::size_t> body = std::nullopt;
};

}  // namespace tovrin::net
