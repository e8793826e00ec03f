#include "tests/support/TlsNginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef TOVRIN_NGINX_TLS_CONFIG_TEMPLATE
#error "the build names the nginx TLS configuration template"
#endif
#ifndef TOVRIN_TLS_CERTIFICATE_SCRIPT
#error "the build names the script that makes the test certificates"
#endif

namespace tovrin::test {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Free ports as the system hands them out, all held until the last is
// picked, so that no two are the same.
template <std::size_t N>
std::array<std::uint16_t, N> FreeLoopbackPorts() {
    std::array<int, N> held{};
    std::array<std::uint16_t, N> ports{};
    for (std::size_t i = 0; i < N; ++i) {
        held[i] = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        ::bind(held[i], reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(held[i], reinterpret_cast<sockaddr*>(&address), &length);
        ports[i] = ntohs(address.sin_port);
    }
    for (const int fd : held) ::close(fd);
    return ports;
}

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The certificates: in $TOVRIN_TLS_CERTS when set (made there once and kept),
// else in a scratch folder made once per test process.
std::filesystem::path MakeCertificates() {
    static std::unique_ptr<ScratchFolder> scratch;
    std::filesystem::path folder;
    if (const char* given = ::getenv("TOVRIN_TLS_CERTS"); given != nullptr && *given != '\0') {
        folder = std::filesystem::absolute(given);
    } else {
        scratch = std::make_unique<ScratchFolder>("tls-certs");
        folder = scratch->Path();
    }
    const std::string command = std::string("sh '") + TOVRIN_TLS_CERTIFICATE_SCRIPT + "' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(folder / "done")) {
        throw std::runtime_error("the test certificates could not be made (is openssl installed?) in " +
                                 folder.string());
    }
    return folder;
}

}  // namespace

const std::filesystem::path& TlsNginxServer::Certificates() {
    static const std::filesystem::path folder = MakeCertificates();
    return folder;
}

TlsNginxServer::TlsNginxServer() {
    if (::access(kNginx, X_OK) != 0) throw std::runtime_error("nginx is not installed; scripts/install-deps.sh installs it");
    const std::string prefix = prefix_.Path().string();
    std::filesystem::create_directory(prefix_ / "tmp");
    const auto ports = FreeLoopbackPorts<5>();
    ports_ = {ports[0], ports[1], ports[2], ports[3], ports[4]};

    std::string config = ReadFile(TOVRIN_NGINX_TLS_CONFIG_TEMPLATE);
    ReplaceAll(config, "@PREFIX@", prefix);
    ReplaceAll(config, "@CERTS@", Certificates().string());
    ReplaceAll(config, "@PORT_GOOD@", std::to_string(ports_.good));
    ReplaceAll(config, "@PORT_EXPIRED@", std::to_string(ports_.expired));
    ReplaceAll(config, "@PORT_OTHERNAME@", std::to_string(ports_.otherName));
    ReplaceAll(config, "@PORT_SELFSIGNED@", std::to_string(ports_.selfSigned));
    ReplaceAll(config, "@PORT_ALERT@", std::to_string(ports_.alert));
    std::ofstream(prefix_ / "nginx.conf") << config;

    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(kNginx, kNginx, "-p", prefix.c_str(), "-c", (prefix + "/nginx.conf").c_str(), "-e",
                (prefix + "/error.log").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (const std::uint16_t port : ports) {
        for (int attempt = 0; attempt < 500 && !Accepts(port); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!Accepts(port)) {
            const std::string log = ReadFile(prefix_ / "error.log");
            Stop();
            throw std::runtime_error("nginx did not start: " + log);
        }
    }
}

TlsNginxServer::~TlsNginxServer() { Stop(); }

void TlsNginxServer::Stop() noexcept {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string TlsNginxServer::AccessLog(std::size_t lines) const {
    // nginx logs a request once its reply has gone out, which may be after
    // the client has read it.
    std::string text;
    for (int attempt = 0; attempt < 200; ++attempt) {
        text = ReadFile(prefix_ / "access.log");
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

void TrustForTlsTests(bool trustNothing) {
    static const ScratchFolder nothing("tls-trust");
    static const bool made = [] {
        std::filesystem::create_directory(nothing / "empty");
        std::ofstream(nothing / "none.pem").flush();
        return true;
    }();
    (void)made;
    const std::filesystem::path file = trustNothing ? nothing / "none.pem" : TlsNginxServer::Certificates() / "ca.pem";
    ::setenv("SSL_CERT_FILE", file.c_str(), 1);
    ::setenv("SSL_CERT_DIR", (nothing / "empty").c_str(), 1);
}

}  // namespace tovrin::test
