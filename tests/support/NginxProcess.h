#pragma once
// nginx from the system as the tests run it: in the foreground, in a prefix
// folder of the test's own, on a configuration filled in from a template.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::test::nginx {

[[nodiscard]] std::string ReadFile(const std::filesystem::path& path);

// Placeholders and their values for a configuration, given its ports.
using PortFills = std::function<std::vector<std::pair<std::string, std::string>>(const std::vector<std::uint16_t>&)>;

struct Started {
    pid_t pid = -1;
    std::vector<std::uint16_t> ports;
};

// Writes `configTemplate` to <prefix>/nginx.conf with each placeholder of
// `fills` replaced for `count` free loopback ports, starts nginx on it and
// waits until every port accepts on 127.0.0.1. A port found free can be
// taken by another program before nginx binds it (the tests run side by
// side): nginx is then started again on newly picked ports, a few times.
// Throws std::runtime_error, with nginx's error log, when it does not start.
[[nodiscard]] Started StartOnFreePorts(const std::filesystem::path& prefix, const std::filesystem::path& configTemplate,
                                       std::size_t count, const PortFills& fills);

// Ends nginx and waits for it; `pid` is -1 afterwards.
void Stop(pid_t& pid) noexcept;

}  // namespace tovrin::test::nginx
