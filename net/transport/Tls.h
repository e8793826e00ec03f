#pragma once
// What a secured connection is checked against, and how securing it can fail.
// Plain data shared by the TLS stream (TlsTransport.h), the engines of the
// ports (TlsEngine.h) and the texts the connection shows (net/TlsFailureText.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tovrin::platform {

// A SHA-256 hash: of a certificate's DER bytes, for a pinned certificate.
using Sha256Digest = std::array<std::uint8_t, 32>;

// The server a TLS client handshake is for.
struct TlsPeer {
    // The host as the user wrote it: a name (sent as SNI, checked against the
    // certificate's names) or an address literal, an IPv6 one without its
    // brackets (no SNI, checked against the certificate's addresses).
    std::string hostName;
    // When set, the server's own certificate must have this hash, and the
    // system's trusted roots are not asked: a self-hosted service's own certificate.
    std::optional<Sha256Digest> pinnedCertificate;
};

// Why a certificate is not trusted; the engines map their own codes to these.
enum class CertificateProblem {
    Expired,
    NotYetValid,
    WrongName,         // issued for other names than TlsPeer::hostName
    SelfSigned,        // signed by itself and not a trusted root
    UntrustedIssuer,   // no chain to a trusted root
    PinMismatch,       // not the pinned certificate
    NoCertificate,     // the server sent none
    Other,             // TlsFailure::detail says what
};

struct TlsFailure {
    enum class Kind {
        // The system's TLS library could not be loaded or set up.
        LibraryUnavailable,
        // The handshake went through, but the certificate is not trusted.
        CertificateNotTrusted,
        // The server sent a TLS alert: `alert` holds its number.
        AlertReceived,
        // The handshake failed otherwise: not TLS, no common version or
        // cipher, a message out of place.
        HandshakeFailed,
        // The handshake did not end within the time allowed for it.
        HandshakeTimedOut,
        // The server closed the connection during the handshake.
        ClosedDuringHandshake,
        // After the handshake: a record that does not decrypt or verify, or
        // the connection ended without the TLS close, so that what came last
        // may be cut short.
        StreamBroken,
    };
    Kind kind = Kind::HandshakeFailed;
    CertificateProblem problem = CertificateProblem::Other;  // for CertificateNotTrusted
    std::uint8_t alert = 0;                                   // for AlertReceived
    // The TLS library's own words, where it gave some (plain ASCII, no line breaks).
    std::string detail;
    // For PinMismatch: the DER of the certificate the server showed instead,
    // so that a user may be shown what to pin. Nothing was sent to it.
    std::string shownCertificate;
};

// A failure of `kind`, with the library's words if any.
[[nodiscard]] inline TlsFailure FailureOf(TlsFailure::Kind kind, std::string detail = {}) {
    TlsFailure failure;
    failure.kind = kind;
    failure.detail = std::move(detail);
    return failure;
}

}  // namespace tovrin::platform
