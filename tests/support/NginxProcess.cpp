/*
 * Runs nginx as a child process and reports it started only when its ports accept connections.
 * StartOnFreePorts picks ports and hands them to Start, which fills in the configuration, forks,
 * and then polls the pid file, the error log and the child itself. A port lost to another program
 * surfaces as PortTaken and leads to another attempt; other failures go straight to the caller.
 * The pid returned must later be given to Stop, which also reaps the child.
 */
#include "tests/support/NginxProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/LoopbackPorts.h"

namespace tovrin::test::nginx {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// The search resumes behind the inserted text, so a value that contains its own placeholder is not
// expanded again. `from` must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// nginx could not bind a port: another program took it after it was picked.
struct PortTaken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

// A file that cannot be opened gives an empty string, so the error log can be polled before nginx
// has created it.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

pid_t Start(const std::filesystem::path& prefix, const std::filesystem::path& configTemplate,
            const std::vector<std::pair<std::string, std::string>>& fills, const std::vector<std::uint16_t>& ports) {
    if (::access(kNginx, X_OK) != 0) throw std::runtime_error("nginx is not installed; scripts/install-deps.sh installs it");
    std::filesystem::create_directories(prefix / "tmp");
    // Only this start's: a failure is told by its log, a start by its pid file.
    std::filesystem::remove(prefix / "error.log");
    std::filesystem::remove(prefix / "nginx.pid");
    std::string config = ReadFile(configTemplate);
    ReplaceAll(config, "@PREFIX@", prefix.string());
    for (const auto& [placeholder, value] : fills) ReplaceAll(config, placeholder, value);
    // The temporary stream is closed at the end of this statement, so the configuration is on disk
    // before nginx is forked.
    std::ofstream(prefix / "nginx.conf") << config;

    const std::string folder = prefix.string();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(kNginx, kNginx, "-p", folder.c_str(), "-c", (folder + "/nginx.conf").c_str(), "-e",
                (folder + "/error.log").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // nginx writes its pid file once it has bound every port; one that
    // cannot bind says so in its log at once (and tries again for a while).
    const auto bound = [&prefix] { return std::filesystem::exists(prefix / "nginx.pid"); };
    const auto portTaken = [&prefix] {
        return ReadFile(prefix / "error.log").find("Address already in use") != std::string::npos;
    };
    // A successful waitpid reaps the child, after which its number may be reused; setting pid to
    // -1 keeps Stop from signalling a stranger.
    const auto ended = [&pid] {
        if (::waitpid(pid, nullptr, WNOHANG) != pid) return false;
        pid = -1;
        return true;
    };
    // At most 500 waits of 10 ms, about five seconds, cut short by whichever sign comes first.
    for (int attempt = 0; attempt < 500 && !bound() && !portTaken() && !ended(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto fail = [&] {
        const std::string message = "nginx did not start: " + ReadFile(prefix / "error.log");
        const bool taken = portTaken();
        Stop(pid);
        if (taken) throw PortTaken(message);
        throw std::runtime_error(message);
    };
    if (pid == -1 || !bound()) fail();
    // The five-second limit applies to each port separately.
    for (const std::uint16_t port : ports) {
        for (int attempt = 0; attempt < 500 && !LoopbackAccepts(port); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!LoopbackAccepts(port)) fail();
    }
    return pid;
}
}  // namespace

Started StartOnFreePorts(const std::filesystem::path& prefix, const std::filesystem::path& configTemplate,
                         std::size_t count, const PortFills& fills) {
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        std::vector<std::uint16_t> ports = FreeLoopbackPorts(count);
        try {
            const pid_t pid = Start(prefix, configTemplate, fills(ports), ports);
            return {pid, std::move(ports)};
        } catch (const PortTaken&) {
            // The fifth failure is passed on; as PortTaken is a std::runtime_error, callers need
            // not know the type.
            if (attempt == kAttempts) throw;
        }
    }
}

// The guard makes a second call do nothing, and matters because kill with -1 would signal every
// process it may.
void Stop(pid_t& pid) noexcept {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

}  // namespace tovrin::test::nginx
