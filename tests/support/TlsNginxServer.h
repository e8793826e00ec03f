#pragma once
// The tests' TLS servers: a real nginx from the system with
// tests/support/nginx/nginx-tls.conf.in on free loopback ports, serving the
// certificates of tests/support/tls/make-certificates.sh. Stopped with the object.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/ScratchFolder.h"

namespace tovrin::test {

class TlsNginxServer {
public:
    // Each server's port, all on 127.0.0.1; the good one also on ::1.
    struct Ports {
        std::uint16_t good = 0;        // localhost.pem: trusted, for localhost, 127.0.0.1 and ::1
        std::uint16_t expired = 0;     // expired.pem
        std::uint16_t otherName = 0;   // othername.pem: trusted, for other.invalid only
        std::uint16_t selfSigned = 0;  // selfsigned.pem
        std::uint16_t alert = 0;       // ends every handshake with handshake_failure (40)
    };

    // Throws std::runtime_error when the certificates cannot be made or nginx
    // cannot be started.
    TlsNginxServer();
    ~TlsNginxServer();
    TlsNginxServer(const TlsNginxServer&) = delete;
    TlsNginxServer& operator=(const TlsNginxServer&) = delete;

    [[nodiscard]] const Ports& Port() const noexcept { return ports_; }
    // The certificates' folder: ca.pem, NAME.pem and NAME.sha256.
    [[nodiscard]] static const std::filesystem::path& Certificates();
    // Where the good server serves /large from.
    [[nodiscard]] std::filesystem::path LargeFile() const { return prefix_ / "large"; }
    // The access log once it holds `lines` lines (or after 2 s):
    // "connection requests reused request-line", reused "r" or ".".
    [[nodiscard]] std::string AccessLog(std::size_t lines) const;

private:
    void Stop() noexcept;

    // Its configuration, logs and temporary files.
    ScratchFolder prefix_{"nginx-tls"};
    Ports ports_;
    pid_t pid_ = -1;
};

// Makes OpenSSL trust the test authority alone (SSL_CERT_FILE, SSL_CERT_DIR
// for this process), or with `trustNothing` no authority at all. Read when a
// TLS client is made, so it counts for the clients made after it.
void TrustForTlsTests(bool trustNothing = false);

}  // namespace tovrin::test
