#pragma once
// Loopback ports for the servers the Linux tests start (nginx, tinyproxy).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrin::test {

// Whether something accepts connections on 127.0.0.1:`port`.
[[nodiscard]] bool LoopbackAccepts(std::uint16_t port);

// Free loopback ports as the system hands them out, all held until the last
// is picked, so that no two are the same. Another program may still take one
// before the server binds it: the callers start again on others then.
[[nodiscard]] std::vector<std::uint16_t> FreeLoopbackPorts(std::size_t count);

}  // namespace tovrin::test
