#pragma once
// nginx from the system as the tests run it: in the foreground, in a prefix
// folder of the test's own, on a configuration filled in from a template.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::test::nginx {

// Free loopback ports as the system hands them out, all held until the last
// is picked, so that no two are the same.
[[nodiscard]] std::vector<std::uint16_t> FreeLoopbackPorts(std::size_t count);

[[nodiscard]] std::string ReadFile(const std::filesystem::path& path);

// Writes `configTemplate` to <prefix>/nginx.conf with each placeholder of
// `fills` replaced, starts nginx on it and waits until every one of `ports`
// accepts on 127.0.0.1. Gives nginx's process; throws std::runtime_error,
// with nginx's error log, when it does not start.
[[nodiscard]] pid_t Start(const std::filesystem::path& prefix, const std::filesystem::path& configTemplate,
                          const std::vector<std::pair<std::string, std::string>>& fills,
                          const std::vector<std::uint16_t>& ports);

// Ends nginx and waits for it; `pid` is -1 afterwards.
void Stop(pid_t& pid) noexcept;

}  // namespace tovrin::test::nginx
