/*
 * Runs a real nginx as a child process for as long as the object lives. The constructor fills in
 * the configuration template with a scratch folder and a port, starts the server and returns once
 * that port accepts a connection. Stop ends the child and collects it, both from the destructor
 * and after a failed start.
 */
#include "tests/support/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef TOVRIN_NGINX_CONFIG_TEMPLATE
#error "the build names the nginx configuration template"
#endif

namespace tovrin::test {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// Binding to port 0 lets the system pick an unused port, which getsockname then reads back. The
// socket is closed again so that nginx can bind the port itself.
std::uint16_t FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

NginxServer::NginxServer() {
    if (::access(kNginx, X_OK) != 0) throw std::runtime_error("nginx is not installed; scripts/install-deps.sh installs it");
    const std::string prefix = prefix_.Path().string();
    std::filesystem::create_directory(prefix_ / "tmp");
    port_ = FreeLoopbackPort();

    std::string config = ReadFile(TOVRIN_NGINX_CONFIG_TEMPLATE);
    ReplaceAll(config, "@PREFIX@", prefix);
    ReplaceAll(config, "@PORT@", std::to_string(port_));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child starts.
    std::ofstream(prefix_ / "nginx.conf") << config;

    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(kNginx, kNginx, "-p", prefix.c_str(), "-c", (prefix + "/nginx.conf").c_str(), "-e",
                (prefix + "/error.log").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Up to 500 tries 10 ms apart, so about five seconds, ending at the first accepted connection.
    for (int attempt = 0; attempt < 500 && !Accepts(port_); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Accepts(port_)) {
        // The log is read while the scratch folder still exists. Stop is called by hand because
        // the destructor does not run when the constructor throws.
        const std::string log = ReadFile(prefix + "/error.log");
        Stop();
        throw std::runtime_error("nginx did not start: " + log);
    }
}

NginxServer::~NginxServer() { Stop(); }

void NginxServer::Stop() noexcept {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // Keeps a second Stop from signalling a process id that is no longer the child's.
        pid_ = -1;
    }
}

std::string NginxServer::AccessLog() const { return ReadFile((prefix_ / "access.log").string()); }

}  // namespace tovrin::test
