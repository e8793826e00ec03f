#include "tests/support/TinyproxyServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/LoopbackPorts.h"

namespace tovrin::test {
namespace {

constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";
// What its log writes before each request line.
constexpr std::string_view kRequestMark = "]: Request (file descriptor ";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TinyproxyServer::TinyproxyServer(const std::vector<std::uint16_t>& connectPorts) {
    if (::access(kTinyproxy, X_OK) != 0) {
        throw std::runtime_error("tinyproxy is not installed; scripts/install-deps.sh installs it");
    }
    const std::string folder = folder_.Path().string();
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreeLoopbackPorts(1).front();
        std::ofstream config(folder_.Path() / "tinyproxy.conf");
        config << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
               << "LogFile \"" << folder << "/tinyproxy.log\"\nLogLevel Connect\n"
               << "PidFile \"" << folder << "/tinyproxy.pid\"\nDisableViaHeader Yes\n";
        for (const std::uint16_t port : connectPorts) config << "ConnectPort " << port << "\n";
        config.close();
        std::filesystem::remove(folder_.Path() / "tinyproxy.log");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(kTinyproxy, kTinyproxy, "-d", "-c", (folder + "/tinyproxy.conf").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int wait = 0; wait < 500; ++wait) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (LoopbackAccepts(port_)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Stop();
    }
    throw std::runtime_error("tinyproxy did not start: " + ReadFile(folder_.Path() / "tinyproxy.log"));
}

TinyproxyServer::~TinyproxyServer() { Stop(); }

void TinyproxyServer::Stop() noexcept {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<std::string> TinyproxyServer::RequestLines(std::size_t count) const {
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 200; ++attempt) {
        lines.clear();
        std::istringstream log(ReadFile(folder_.Path() / "tinyproxy.log"));
        for (std::string line; std::getline(log, line);) {
            const auto mark = line.find(kRequestMark);
            if (mark == std::string::npos) continue;
            const auto line_start = line.find(": ", mark + kRequestMark.size());
            if (line_start != std::string::npos) lines.push_back(line.substr(line_start + 2));
        }
        if (lines.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
}

}  // namespace tovrin::test
