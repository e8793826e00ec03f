/*
 * Turns a reported TLS failure into one English sentence for display. TlsFailureMessage picks the
 * sentence by the failure's kind, and asks CertificateReason for the reason when the certificate
 * was refused or TlsAlertName for the alert's name. The failure's detail and the host pass through
 * Printable before they are put into a sentence.
 */
#include "net/TlsFailureText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tovrin::net {
namespace {

using platform::CertificateProblem;
using platform::TlsFailure;

// The library's words go into a box: printable ASCII only, on one line, and
// not more of it than a box can show.
std::string Printable(std::string_view text) {
    // The limit counts bytes of the input, before trailing characters are dropped.
    constexpr std::size_t kMost = 200;
    // Each byte outside printable ASCII becomes one space, so a line break cannot split the
    // message and a two-byte UTF-8 letter leaves two spaces. Trailing spaces and dots go because
    // the callers add their own full stop: "bad record.\r\n" ends up as "bad record".
    std::string shown;
    for (const char c : text.substr(0, kMost)) shown += (c >= 0x20 && c < 0x7f) ? c : ' ';
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '.')) shown.pop_back();
    return shown;
}

// Gives a clause without a full stop, which TlsFailureMessage sets after "is not trusted: ".
std::string CertificateReason(const TlsFailure& failure, std::string_view host) {
    switch (failure.problem) {
        case CertificateProblem::Expired: return "it has expired";
        case CertificateProblem::NotYetValid: return "it is not valid yet";
        case CertificateProblem::WrongName: return "it was not issued for " + Printable(host);
        case CertificateProblem::SelfSigned: return "it is self-signed";
        case CertificateProblem::UntrustedIssuer: return "it was not issued by an authority this computer trusts";
        case CertificateProblem::PinMismatch: return "its SHA-256 hash is not the pinned one";
        case CertificateProblem::NoCertificate: return "the service sent none";
        // Leaves the switch for the library's own words below.
        case CertificateProblem::Other: break;
    }
    const std::string detail = Printable(failure.detail);
    return detail.empty() ? "it could not be checked" : detail;
}

}  // namespace

std::string_view TlsAlertName(unsigned number) noexcept {
    // The size must match the rows: one row too many does not compile, and one too few leaves an
    // entry with number 0 and no name. The names are literals, so the returned view stays valid.
    static constexpr std::array<std::pair<unsigned, std::string_view>, 27> kNames = {{
        {0, "close_notify"},           {10, "unexpected_message"},    {20, "bad_record_mac"},
        {22, "record_overflow"},       {40, "handshake_failure"},     {42, "bad_certificate"},
        {43, "unsupported_certificate"}, {44, "certificate_revoked"}, {45, "certificate_expired"},
        {46, "certificate_unknown"},   {47, "illegal_parameter"},     {48, "unknown_ca"},
        {49, "access_denied"},         {50, "decode_error"},          {51, "decrypt_error"},
        {70, "protocol_version"},      {71, "insufficient_security"}, {80, "internal_error"},
        {86, "inappropriate_fallback"}, {90, "user_canceled"},        {109, "missing_extension"},
        {110, "unsupported_extension"}, {112, "unrecognized_name"},   {113, "bad_certificate_status_response"},
        {115, "unknown_psk_identity"}, {116, "certificate_required"}, {120, "no_application_protocol"},
    }};
    const auto found = std::find_if(kNames.begin(), kNames.end(), [&](const auto& entry) { return entry.first == number; });
    return found == kNames.end() ? std::string_view() : found->second;
}

std::string TlsFailureMessage(const TlsFailure& failure, std::string_view host) {
    // May be empty even when the failure had a detail, for instance one of dots only; the cases
    // below test this cleaned text, so no sentence ends in a bare colon.
    const std::string detail = Printable(failure.detail);
    switch (failure.kind) {
        case TlsFailure::Kind::LibraryUnavailable:
            return "The system's TLS library could not be loaded" + (detail.empty() ? "" : ": " + detail) + ".";
        case TlsFailure::Kind::CertificateNotTrusted:
            return "The address service's certificate is not trusted: " + CertificateReason(failure, host) + ".";
        // Alert 40 reads "TLS alert 40 (handshake_failure)."; a number without a name, such as
        // 200, reads "TLS alert 200."
        case TlsFailure::Kind::AlertReceived: {
            const std::string_view name = TlsAlertName(failure.alert);
            std::string text = "The address service refused the secure connection with TLS alert " +
                               std::to_string(failure.alert);
            if (!name.empty()) text += " (" + std::string(name) + ")";
            return text + ".";
        }
        case TlsFailure::Kind::HandshakeFailed:
            return "The secure connection to the address service could not be set up: " +
                   (detail.empty() ? std::string("the handshake failed") : detail) + ".";
        case TlsFailure::Kind::HandshakeTimedOut:
            return "The address service did not complete the secure connection in time.";
        case TlsFailure::Kind::ClosedDuringHandshake:
            return "The address service closed the connection before the secure connection was set up.";
        case TlsFailure::Kind::StreamBroken:
            return "The secure connection to the address service broke" + (detail.empty() ? "" : ": " + detail) + ".";
    }
    // Reached only when the kind is none of the cases above, as every case returns.
    return "The secure connection to the address service failed.";
}

}  // namespace tovrin::net
