#pragma once
// How long one fetch of the HTTP client may go on, so that no service holds
// the window for ever: each wait for data ends after `silence` without any,
// and the reply must be complete `reply` after its request has gone; either
// fails the fetch with "Read Timeout". With `whole`, the fetch ends that long
// after it began, its connect and TLS handshake included; without it the
// connect runs as long as the system's own does.
#include <chrono>
#include <optional>

namespace tovrin::net {

struct FetchLimits {
    std::chrono::milliseconds silence{30000};
    std::chrono::milliseconds reply{120000};
    std::optional<std::chrono::milliseconds> whole;
};

}  // namespace tovrin::net
