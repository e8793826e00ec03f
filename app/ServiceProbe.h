#pragma once
// What the settings window asks of an address service typed in, before
// anything is saved: one fetch ("Test"), and the certificate an https://
// service shows ("Trust the certificate it shows now"). Both block the
// window's thread as a refresh does, with the limits of one fetch.
#include <string>
#include <string_view>

namespace tovrin::app {

// One fetch from `service` (a value as ServiceHost takes it) over IPv6 when
// `ipv6`, checked against `pin` (as ServiceCertSha256 takes it, empty for
// none) as a refresh would check it.
struct ServiceTestOutcome {
    bool ok = false;
    // The reply's body when ok, as it came (the window shows it as inert
    // plain text, ui/InertText.h, as it shows every text from outside); the
    // failure's message otherwise, as the error box would say it.
    std::string text;
};
[[nodiscard]] ServiceTestOutcome TestService(std::string_view service, bool ipv6, std::string_view pin);

// The certificate an https:// service shows now, read but trusted for
// nothing: the user decides from this whether to pin it.
struct ShownCertificate {
    std::string sha256;     // 64 lower-case hex digits, as ServiceCertSha256 takes it
    // As the TLS library prints them; from outside, so the window shows them
    // as inert plain text too.
    std::string subject;    // the subject's name
    std::string issuer;     // the issuer's name
    std::string notBefore;  // the dates it is valid between, in UTC
    std::string notAfter;
};
// Raises the failure of the connection (as a refresh would show it), or
// ENotAnAddressService for a value that is none or not https://.
[[nodiscard]] ShownCertificate FetchShownCertificate(std::string_view service, bool ipv6);

}  // namespace tovrin::app
