#include "tests/support/TlsNginxServer.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "tests/support/NginxProcess.h"

#ifndef TOVRIN_NGINX_TLS_CONFIG_TEMPLATE
#error "the build names the nginx TLS configuration template"
#endif
#ifndef TOVRIN_TLS_CERTIFICATE_SCRIPT
#error "the build names the script that makes the test certificates"
#endif

namespace tovrin::test {
namespace {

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
    const nginx::Started started = nginx::StartOnFreePorts(
        prefix_.Path(), TOVRIN_NGINX_TLS_CONFIG_TEMPLATE, 5, [](const std::vector<std::uint16_t>& ports) {
            return std::vector<std::pair<std::string, std::string>>{
                {"@CERTS@", Certificates().string()},        {"@PORT_GOOD@", std::to_string(ports[0])},
                {"@PORT_EXPIRED@", std::to_string(ports[1])}, {"@PORT_OTHERNAME@", std::to_string(ports[2])},
                {"@PORT_SELFSIGNED@", std::to_string(ports[3])}, {"@PORT_ALERT@", std::to_string(ports[4])}};
        });
    pid_ = started.pid;
    const std::vector<std::uint16_t>& ports = started.ports;
    ports_ = {ports[0], ports[1], ports[2], ports[3], ports[4]};
}

TlsNginxServer::~TlsNginxServer() { Stop(); }

void TlsNginxServer::Stop() noexcept { nginx::Stop(pid_); }

std::string TlsNginxServer::AccessLog(std::size_t lines) const {
    // nginx logs a request once its reply has gone out, which may be after
    // the client has read it.
    std::string text;
    for (int attempt = 0; attempt < 200; ++attempt) {
        text = nginx::ReadFile(prefix_ / "access.log");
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
