// The Linux port's TLS engine: OpenSSL over memory BIOs.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "net/transport/LiteralAddress.h"
#include "net/transport/TlsEngine.h"
#include "net/transport/posix/SystemRoots.h"

namespace tovrin::platform {
namespace {

struct ContextFree {
    void operator()(SSL_CTX* context) const noexcept { SSL_CTX_free(context); }
};
struct SslFree {
    void operator()(SSL* ssl) const noexcept { SSL_free(ssl); }
};
struct SessionFree {
    void operator()(SSL_SESSION* session) const noexcept { SSL_SESSION_free(session); }
};
using ContextPtr = std::unique_ptr<SSL_CTX, ContextFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;
using SessionPtr = std::unique_ptr<SSL_SESSION, SessionFree>;

// The library's words for an error code: printable ASCII on one line.
std::string Words(unsigned long code) {
    const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
    std::string text;
    if (reason != nullptr) {
        text = reason;
    } else if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = buffer;
    }
    for (char& c : text) {
        if (c < 0x20 || c > 0x7e) c = ' ';
    }
    return text;
}

// The first error the last call queued (the cause; later ones tell where it
// was noticed), and the queue emptied for the next call.
std::string TakeErrors() {
    const unsigned long first = ERR_get_error();
    ERR_clear_error();
    return Words(first);
}

// The certificate check's outcome in the words of the interface.
TlsFailure NotTrusted(long verifyResult) {
    TlsFailure failure = FailureOf(TlsFailure::Kind::CertificateNotTrusted);
    switch (verifyResult) {
        case X509_V_ERR_CERT_HAS_EXPIRED: failure.problem = CertificateProblem::Expired; break;
        case X509_V_ERR_CERT_NOT_YET_VALID: failure.problem = CertificateProblem::NotYetValid; break;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH: failure.problem = CertificateProblem::WrongName; break;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: failure.problem = CertificateProblem::SelfSigned; break;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED: failure.problem = CertificateProblem::UntrustedIssuer; break;
        default:
            failure.problem = CertificateProblem::Other;
            if (const char* text = X509_verify_cert_error_string(verifyResult)) failure.detail = text;
            break;
    }
    return failure;
}

class OpenSslSession final : public TlsSession {
public:
    OpenSslSession(SslPtr ssl, BIO* incoming, BIO* outgoing) noexcept
        : ssl_(std::move(ssl)), incoming_(incoming), outgoing_(outgoing) {
        SSL_set_app_data(ssl_.get(), this);
        SSL_set_info_callback(ssl_.get(), &OpenSslSession::NoteAlert);
    }

    Step Handshake(std::string_view incoming, std::string& outgoing) override {
        if (!Feed(incoming)) return FailHandshake(outgoing, FailureOf(TlsFailure::Kind::HandshakeFailed, "out of memory"));
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl_.get());
        const int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), result);
        Drain(outgoing);
        switch (error) {
            case SSL_ERROR_NONE:
                // From here on the calls of the stream clear the thread's
                // error queue only after a failure, so it starts empty.
                ERR_clear_error();
                return Step::Done;
            case SSL_ERROR_WANT_READ: return Step::WantInput;
            case SSL_ERROR_ZERO_RETURN:
                ERR_clear_error();
                return FailHandshake(outgoing, FailureOf(TlsFailure::Kind::ClosedDuringHandshake));
            default: return FailHandshake(outgoing, Broken(TlsFailure::Kind::HandshakeFailed));
        }
    }

    std::string PeerCertificate() const override {
        X509* certificate = SSL_get0_peer_certificate(ssl_.get());
        if (certificate == nullptr) return {};
        const int size = i2d_X509(certificate, nullptr);
        if (size <= 0) return {};
        std::string der(static_cast<std::size_t>(size), '\0');
        auto* at = reinterpret_cast<unsigned char*>(der.data());
        if (i2d_X509(certificate, &at) != size) return {};
        return der;
    }

    std::optional<TlsFailure> CheckChain() override {
        if (SSL_get0_peer_certificate(ssl_.get()) == nullptr) {
            TlsFailure failure = FailureOf(TlsFailure::Kind::CertificateNotTrusted);
            failure.problem = CertificateProblem::NoCertificate;
            return failure;
        }
        // Checked during the handshake, which went on regardless (a resumed
        // session keeps its first connection's outcome).
        const long result = SSL_get_verify_result(ssl_.get());
        if (result == X509_V_OK) return std::nullopt;
        return NotTrusted(result);
    }

    bool Resumed() const override { return SSL_session_reused(ssl_.get()) == 1; }

    ReadStep Decrypt(std::string_view incoming, std::string& plain, std::string& outgoing) override {
        if (!Feed(incoming)) {
            failure_ = FailureOf(TlsFailure::Kind::StreamBroken, "out of memory");
            return ReadStep::Failed;
        }
        // An end found after data waits for the next call, so that the data
        // is reported first.
        if (ended_) return *ended_;
        bool gotData = false;
        for (;;) {
            // Only records already given decrypt here: they bound what comes out.
            char area[16384];
            std::size_t count = 0;
            // The queue is empty here (see QueueEmptied): clearing it costs
            // more than the read of a small record.
            const int result = SSL_read_ex(ssl_.get(), area, sizeof area, &count);
            const int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), result);
            Drain(outgoing);
            if (error == SSL_ERROR_NONE) {
                plain.append(area, count);
                gotData = gotData || count > 0;
                continue;
            }
            if (error == SSL_ERROR_WANT_READ) return gotData ? ReadStep::Data : ReadStep::WantInput;
            if (error == SSL_ERROR_ZERO_RETURN) {
                ERR_clear_error();
                ended_ = ReadStep::Closed;
            } else {
                failure_ = Broken(TlsFailure::Kind::StreamBroken);
                ended_ = ReadStep::Failed;
            }
            return gotData ? ReadStep::Data : *ended_;
        }
    }

    bool Encrypt(std::string_view plain, std::string& outgoing) override {
        while (!plain.empty()) {
            std::size_t written = 0;
            const int result = SSL_write_ex(ssl_.get(), plain.data(), plain.size(), &written);
            Drain(outgoing);
            if (result != 1) {
                failure_ = Broken(TlsFailure::Kind::StreamBroken);
                return false;
            }
            plain.remove_prefix(written);
        }
        return true;
    }

    void Close(std::string& outgoing) override {
        ERR_clear_error();
        (void)SSL_shutdown(ssl_.get());
        ERR_clear_error();
        Drain(outgoing);
    }

    const TlsFailure& Failure() const override { return failure_; }

private:
    // Keeps the fatal alert the server sends, for the failure it causes.
    static void NoteAlert(const SSL* ssl, int where, int value) noexcept {
        if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT) return;
        constexpr int kFatal = 2;
        if ((value >> 8) != kFatal) return;
        auto* self = static_cast<OpenSslSession*>(SSL_get_app_data(ssl));
        if (self != nullptr) self->alertReceived_ = static_cast<std::uint8_t>(value & 0xff);
    }

    [[nodiscard]] bool Feed(std::string_view incoming) noexcept {
        while (!incoming.empty()) {
            std::size_t written = 0;
            if (BIO_write_ex(incoming_, incoming.data(), incoming.size(), &written) != 1) {
                ERR_clear_error();
                return false;
            }
            incoming.remove_prefix(written);
        }
        return true;
    }

    // Moves what the session wrote for the server into `outgoing`.
    void Drain(std::string& outgoing) {
        char* data = nullptr;
        const long pending = BIO_get_mem_data(outgoing_, &data);
        if (pending > 0) outgoing.append(data, static_cast<std::size_t>(pending));
        (void)BIO_reset(outgoing_);
    }

    // The failure a failed call left: the server's alert when it sent one.
    TlsFailure Broken(TlsFailure::Kind otherwise) {
        std::string detail = TakeErrors();
        if (alertReceived_) {
            TlsFailure failure = FailureOf(TlsFailure::Kind::AlertReceived, std::move(detail));
            failure.alert = *alertReceived_;
            return failure;
        }
        return FailureOf(otherwise, detail.empty() ? std::string("TLS error") : std::move(detail));
    }

    Step FailHandshake(std::string& outgoing, TlsFailure failure) {
        failure_ = std::move(failure);
        Drain(outgoing);
        return Step::Failed;
    }

    SslPtr ssl_;
    BIO* incoming_;  // owned by ssl_
    BIO* outgoing_;  // owned by ssl_
    std::optional<std::uint8_t> alertReceived_;
    std::optional<ReadStep> ended_;
    TlsFailure failure_;
};

class OpenSslClient final : public TlsClient {
public:
    OpenSslClient() {
        ERR_clear_error();
        context_.reset(SSL_CTX_new(TLS_client_method()));
        if (!context_) {
            setupFailure_ = TakeErrors();
            return;
        }
        SSL_CTX_set_app_data(context_.get(), this);
        // The roots where OpenSSL finds them, SSL_CERT_FILE and SSL_CERT_DIR
        // included, looked up one issuer at a time. The chain is checked
        // during the handshake, but the handshake goes on either way:
        // CheckChain tells why it failed, and a pinned certificate is not
        // asked about the roots at all.
        if (SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION) != 1 ||
            !UseSystemRoots(SSL_CTX_get_cert_store(context_.get()))) {
            setupFailure_ = TakeErrors();
            context_.reset();
            return;
        }
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_NONE, nullptr);
        // Sessions are kept here, one per host, not in OpenSSL's own cache:
        // TLS 1.3 tickets come after the handshake, each through the callback.
        SSL_CTX_set_session_cache_mode(context_.get(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
        SSL_CTX_sess_set_new_cb(context_.get(), &OpenSslClient::KeepSession);
        ERR_clear_error();
    }

    std::unique_ptr<TlsSession> NewSession(const TlsPeer& peer, TlsFailure& failure) override {
        if (!context_) {
            failure = FailureOf(TlsFailure::Kind::LibraryUnavailable, setupFailure_);
            return nullptr;
        }
        ERR_clear_error();
        SslPtr ssl(SSL_new(context_.get()));
        BIO* incoming = BIO_new(BIO_s_mem());
        BIO* outgoing = BIO_new(BIO_s_mem());
        if (!ssl || incoming == nullptr || outgoing == nullptr) {
            BIO_free(incoming);
            BIO_free(outgoing);
            failure = FailureOf(TlsFailure::Kind::LibraryUnavailable, TakeErrors());
            return nullptr;
        }
        SSL_set_bio(ssl.get(), incoming, outgoing);
        SSL_set_connect_state(ssl.get());
        if (!ForHost(ssl.get(), peer.hostName)) {
            failure = FailureOf(TlsFailure::Kind::HandshakeFailed, TakeErrors());
            return nullptr;
        }
        if (const auto kept = sessions_.find(peer.hostName); kept != sessions_.end()) {
            (void)SSL_set_session(ssl.get(), kept->second.get());
        }
        // The host the session's tickets are kept for.
        if (SSL_set_ex_data(ssl.get(), HostIndex(), new std::string(peer.hostName)) != 1) {
            failure = FailureOf(TlsFailure::Kind::LibraryUnavailable, TakeErrors());
            return nullptr;
        }
        ERR_clear_error();
        return std::make_unique<OpenSslSession>(std::move(ssl), incoming, outgoing);
    }

private:
    // SNI and the name the certificate is checked against: a host name, or
    // an address for an address literal (which SNI never carries).
    static bool ForHost(SSL* ssl, const std::string& host) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        const bool isName = host.size() == 9 && strncasecmp(host.c_str(), "localhost", 9) == 0;
        if (!isName) {
            if (const auto v4 = LiteralAddress(host)) {
                unsigned char bytes[4];
                std::memcpy(bytes, &*v4, sizeof bytes);  // network byte order already
                return X509_VERIFY_PARAM_set1_ip(param, bytes, sizeof bytes) == 1;
            }
            if (const auto v6 = LiteralIPv6Address(host)) {
                return X509_VERIFY_PARAM_set1_ip(param, v6->data(), v6->size()) == 1;
            }
        }
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
               SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
    }

    // The index of each SSL's host, freed with the SSL.
    static int HostIndex() {
        static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &FreeHost);
        return index;
    }
    static void FreeHost(void* /*parent*/, void* pointer, CRYPTO_EX_DATA* /*data*/, int /*index*/, long /*argl*/,
                         void* /*argp*/) {
        delete static_cast<std::string*>(pointer);
    }

    // A new session for the SSL's host replaces the one kept before; 1 takes
    // the reference OpenSSL hands over.
    static int KeepSession(SSL* ssl, SSL_SESSION* session) noexcept {
        auto* self = static_cast<OpenSslClient*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
        const auto* host = static_cast<const std::string*>(SSL_get_ex_data(ssl, HostIndex()));
        if (self == nullptr || host == nullptr) return 0;
        SessionPtr* slot = nullptr;
        try {
            slot = &self->sessions_[*host];
        } catch (...) {
            return 0;
        }
        slot->reset(session);
        return 1;
    }

    ContextPtr context_;
    std::string setupFailure_;
    std::map<std::string, SessionPtr> sessions_;
};

}  // namespace

std::unique_ptr<TlsClient> MakeSystemTlsClient() { return std::make_unique<OpenSslClient>(); }

Sha256Digest CertificateSha256(std::string_view der) {
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(der.data(), der.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != digest.size()) {
        ERR_clear_error();
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

namespace {

// One line, UTF-8 kept as it is; the names most specific first (RFC 2253).
std::string NameText(const X509_NAME* name) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        ERR_clear_error();
        throw std::runtime_error("certificate name");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
        ERR_clear_error();
        throw std::runtime_error("certificate date");
    }
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) throw std::runtime_error("certificate date");
    return text;
}

}  // namespace

CertificateDescription DescribeCertificate(std::string_view der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        d2i_X509(nullptr, &bytes, static_cast<long>(std::min<std::size_t>(der.size(), std::size_t{1} << 30))), &X509_free);
    if (!certificate) {
        ERR_clear_error();
        throw std::runtime_error("not a certificate");
    }
    return CertificateDescription{
        .subject = NameText(X509_get_subject_name(certificate.get())),
        .issuer = NameText(X509_get_issuer_name(certificate.get())),
        .notBefore = TimeText(X509_get0_notBefore(certificate.get())),
        .notAfter = TimeText(X509_get0_notAfter(certificate.get())),
    };
}

}  // namespace tovrin::platform
