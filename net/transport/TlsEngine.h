#pragma once
// The system's TLS library behind one small interface, over memory buffers:
// the session never touches a socket. The TLS stream (TlsTransport.h) moves
// the bytes between the session and the transport beneath, with the waits,
// limits and termination requests of a plain socket; each port gives the
// engine (OpenSSL on Linux, Schannel through SSPI on Windows).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/transport/Tls.h"

namespace tovrin::platform {

// One TLS client connection's state, made by a TlsClient for one peer.
class TlsSession {
public:
    TlsSession() = default;
    virtual ~TlsSession() = default;
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    enum class Step { Done, WantInput, Failed };
    // Drives the client handshake. Takes every byte of `incoming` (what the
    // server sent; bytes it cannot use yet it keeps for the next call) and
    // appends to `outgoing` what must go to the server before more is waited
    // for. The first call has nothing incoming and makes the client's hello.
    // Done once the handshake has ended: the certificate is not checked yet
    // (CheckChain), and nothing of the caller's has been sent.
    [[nodiscard]] virtual Step Handshake(std::string_view incoming, std::string& outgoing) = 0;

    // After Done: the server's own certificate, DER; empty when it sent none.
    [[nodiscard]] virtual std::string PeerCertificate() const = 0;
    // After Done: nothing when the server's chain leads to one of the system's
    // trusted roots and its certificate is valid now and for the peer's host;
    // else a CertificateNotTrusted failure that says why.
    [[nodiscard]] virtual std::optional<TlsFailure> CheckChain() = 0;
    // After Done: whether the handshake resumed a session of an earlier
    // connection to the same peer, made by the same TlsClient.
    [[nodiscard]] virtual bool Resumed() const = 0;

    enum class ReadStep { Data, WantInput, Closed, Failed };
    // Takes every byte of `incoming` and appends to `plain` whatever now
    // decrypts, and to `outgoing` whatever the session must answer. Data when
    // bytes were added to `plain`; Closed at the server's close (every byte
    // before it delivered first, by earlier calls); WantInput when no whole
    // record is waiting. Messages after the handshake (session tickets, key
    // updates) are taken here and add nothing to `plain`.
    [[nodiscard]] virtual ReadStep Decrypt(std::string_view incoming, std::string& plain, std::string& outgoing) = 0;
    // Appends the records that carry `plain` to `outgoing`; false on failure.
    [[nodiscard]] virtual bool Encrypt(std::string_view plain, std::string& outgoing) = 0;
    // Appends the close alert to `outgoing`.
    virtual void Close(std::string& outgoing) = 0;

    // What went wrong, after Failed or false.
    [[nodiscard]] virtual const TlsFailure& Failure() const = 0;
};

// Lives across connections: the system's trust settings, loaded once, and the
// session kept from the last connection to each peer for resumption.
class TlsClient {
public:
    TlsClient() = default;
    virtual ~TlsClient() = default;
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // A session for a new connection to `peer` (TLS 1.2 or 1.3, the system's
    // default ciphers, SNI for a host name), or nullptr with `failure` set
    // when the system's TLS library cannot be had. Every session is
    // destroyed before its client.
    [[nodiscard]] virtual std::unique_ptr<TlsSession> NewSession(const TlsPeer& peer, TlsFailure& failure) = 0;
};

// The port's engine: OpenSSL on Linux; Schannel on Windows, whose libraries
// are loaded at the first session, so that a plain connection never loads them.
[[nodiscard]] std::unique_ptr<TlsClient> MakeSystemTlsClient();

// The SHA-256 hash of a certificate's DER bytes, by the port's TLS library,
// for comparing a server's certificate with a pinned hash. The bytes are
// hashed as they are, never parsed. Throws when the library cannot be had.
[[nodiscard]] Sha256Digest CertificateSha256(std::string_view der);

// What a certificate says of itself, by the port's TLS library, for a user
// to judge before trusting it: the names as the library prints them, the
// dates as "YYYY-MM-DD hh:mm:ss UTC". Throws for bytes that are no
// certificate, or when the library cannot be had.
struct CertificateDescription {
    std::string subject;
    std::string issuer;
    std::string notBefore;
    std::string notAfter;
};
[[nodiscard]] CertificateDescription DescribeCertificate(std::string_view der);

}  // namespace tovrin::platform
