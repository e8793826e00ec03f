/*
 * Asks one address service, as typed in, with the address family and limits chosen by the `ipv6`
 * flag. TestService makes a whole HTTP fetch and hands a failure back as text.
 * FetchShownCertificate goes only as far as the TLS handshake, takes the certificate from the
 * failure this provokes, and lets other failures out as exceptions.
 */
#include "app/ServiceProbe.h"

#include <exception>
#include <optional>

#include "app/AddressPage.h"
#include "app/CertificatePin.h"
#include "app/ErrorDisplay.h"
#include "app/IPv6Refresh.h"
#include "app/ServiceHost.h"
#include "net/Connection.h"
#include "net/FetchLimits.h"
#include "net/IdExceptions.h"
#include "net/IdHTTP.h"
#include "net/UrlParts.h"
#include "net/transport/TlsEngine.h"
#include "net/transport/Transport.h"

namespace tovrin::app {
namespace {

platform::AddressFamily FamilyFor(bool ipv6) {
    return ipv6 ? platform::AddressFamily::IPv6 : platform::AddressFamily::IPv4;
}

// The limits of the refresh that would ask this service: the IPv6 one ends
// as a whole sooner.
net::FetchLimits LimitsFor(bool ipv6) {
    net::FetchLimits limits;
    // The IPv4 side keeps the limits that FetchLimits starts with.
    if (ipv6) limits.whole = IPv6Refresh::kWholeFetchLimit;
    return limits;
}

std::string LowerHex(const platform::Sha256Digest& digest) {
    constexpr const char* kDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first, two digits a byte: 0x3A becomes "3a", and 0x05 keeps its leading zero.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace

// Building the URL and reading the pin happen inside the try as well, so a mistyped service or pin
// comes back as a failure text just as a network error does.
ServiceTestOutcome TestService(std::string_view service, bool ipv6, std::string_view pin) {
    const std::string_view valueName = ipv6 ? kServiceHost6Value : kServiceHostValue;
    try {
        net::TIdHTTP http(platform::TcpTransportFactory(), FamilyFor(ipv6), LimitsFor(ipv6));
        const std::string url = AddressPageUrl(service, valueName);
        if (IsSecureService(service)) {
            // Must come before Get, which makes the connection the pin is for. As in PinFor, the
            // pin of a service that is not https is not even parsed, so a malformed one does not
            // fail the test.
            http.PinCertificate(ParseCertificatePin(pin, ipv6 ? kServiceCert6Sha256Value : kServiceCertSha256Value));
        }
        return {.ok = true, .text = http.Get(url)};
    } catch (...) {
        // A termination request cut it short: the program is ending, nothing to say.
        return {.ok = false, .text = ErrorBoxTextOf(std::current_exception()).value_or("")};
    }
}

ShownCertificate FetchShownCertificate(std::string_view service, bool ipv6) {
    const std::string_view valueName = ipv6 ? kServiceHost6Value : kServiceHostValue;
    const std::string url = AddressPageUrl(service, valueName);
    if (!IsSecureService(service)) {
        std::string shown;
        for (const char c : Trim(service)) {
            const auto byte = static_cast<unsigned char>(c);
            // Control characters become "?", so a tab or line break in the typed value cannot
            // break up the message. Without the cast, bytes from 128 up would be negative where
            // char is signed and be replaced too.
            shown += (byte < 32 || byte == 127) ? '?' : c;
        }
        throw ENotAnAddressService(std::string(valueName) + ": \"" + shown +
                                   "\" is not an https:// service, so it shows no certificate");
    }
    const net::UrlParts parts = net::SplitUrl(url);
    std::string_view host = parts.host;
    // The TLS peer is named without the brackets of an IPv6 literal, "[::1]" becoming "::1", while
    // OpenConnection below gets the host as SplitUrl gave it.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // Pinned to a hash no certificate has, the handshake always fails at the
    // pin, after the certificate came and before anything of ours is sent;
    // the failure carries the certificate it saw.
    const platform::TlsPeer peer{std::string(host), platform::Sha256Digest{}};

    const net::FetchLimits limits = LimitsFor(ipv6);
    net::Connection connection(platform::TcpTransportFactory(), FamilyFor(ipv6));
    connection.SetSilenceLimit(limits.silence);
    // The deadline is a moment on the socket's own clock, set before opening so that connecting
    // and the handshake count towards it.
    if (limits.whole) connection.SetDeadline(connection.Socket().Now() + *limits.whole);
    std::string der;
    try {
        connection.OpenConnection(parts.host, parts.port, &peer);
        connection.CloseConnection();
    } catch (const net::ETlsCertificateNotTrusted&) {
        // The connection is declared outside the try, so its socket still holds the record of the
        // failure here.
        const platform::TlsFailure& failure = connection.Socket().LastTlsFailure();
        // Only a pin mismatch that brought a certificate along is the expected outcome. Any other
        // refusal goes on to the caller unchanged.
        if (failure.problem != platform::CertificateProblem::PinMismatch || failure.shownCertificate.empty()) throw;
        der = failure.shownCertificate;
    }
    // Also catches a handshake that did not fail, since only the handler above fills `der`.
    if (der.empty()) throw net::ETlsCertificateNotTrusted("The address service's certificate could not be read");

    // The description and the hash below come from the same bytes, so the digits the user may pin
    // belong to the certificate described.
    platform::CertificateDescription description = platform::DescribeCertificate(der);
    return ShownCertificate{
        .sha256 = LowerHex(platform::CertificateSha256(der)),
        .subject = std::move(description.subject),
        .issuer = std::move(description.issuer),
        .notBefore = std::move(description.notBefore),
        .notAfter = std::move(description.notAfter),
    };
}

}  // namespace tovrin::app
