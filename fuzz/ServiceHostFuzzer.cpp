// Feeds arbitrary ServiceHost values (and the pin read with them) to what a
// refresh makes of them: the pin an exchange is checked against (PinFor),
// the address page's URL and its parts as the request uses them. A value
// either is refused as no address service or gives parts that agree with
// it: the scheme its "https://" asks for, a target and a Host line with no
// blank or control character, and for the plain forms ("host", "host:port",
// "[address]:port", either after "http://" or "https://", blanks around)
// the host, the port and the address page exactly.
//
// An input is the value, then a NUL byte and the pin; without a NUL, no pin.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/AddressPage.h"
#include "app/ServiceHostChoice.h"
#include "net/UrlParts.h"
#include "base/Exception.h"
#include "base/TextTrim.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "service_host_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

struct PlainForm {
    std::string host;
    std::optional<std::uint32_t> port;  // none: the scheme's own
};

// "host" or "host:port" with a host of letters, digits, "-", "." and "_",
// "[address]" of hex digits, ":" (at least one) and "." before ":port", and a port of one
// to five digits without a leading zero; none for any other text.
std::optional<PlainForm> PlainFormOf(std::string_view service) {
    PlainForm form;
    std::string_view host = service;
    std::string_view port;
    if (service.starts_with('[')) {
        const auto close = service.find(']');
        if (close == std::string_view::npos || close + 1 >= service.size() || service[close + 1] != ':') {
            return std::nullopt;
        }
        host = service.substr(0, close + 1);
        port = service.substr(close + 2);
        // An IPv6 address has a colon.
        if (host.find(':') == std::string_view::npos) return std::nullopt;
        for (const char c : host.substr(1, host.size() - 2)) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                            c == '.';
            if (!ok) return std::nullopt;
        }
    } else {
        const auto colon = service.find(':');
        if (colon != std::string_view::npos) {
            host = service.substr(0, colon);
            port = service.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
        for (const char c : host) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                            c == '.' || c == '_';
            if (!ok) return std::nullopt;
        }
    }
    if (host.empty() || host == "[]") return std::nullopt;
    if (service.starts_with('[') && port.empty()) return std::nullopt;
    if (!port.empty()) {
        if (port.size() > 5 || port.front() == '0') return std::nullopt;
        std::uint32_t number = 0;
        for (const char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
        }
        form.port = number;
    }
    form.host = std::string(host);
    return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto nul = input.find('\0');
    const std::string_view value = input.substr(0, nul);
    const std::string_view pinText = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    tovrin::app::ServiceHostChoice choice{std::string(value)};
    choice.certificatePin = std::string(pinText);
    choice.pinValueName = "ServiceCertSha256";
    const bool secure = tovrin::app::IsSecureService(value);
    try {
        const auto pin = tovrin::app::PinFor(choice);
        Check(secure || !pin, "a plain service is pinned");
    } catch (const tovrin::EConvertError&) {
        Check(secure, "the pin of a plain service was read");
    }

    std::string_view service = tovrin::Trim(value);
    if (secure) {
        service.remove_prefix(tovrin::app::kSecureServicePrefix.size());
    } else if (tovrin::StartsWithIgnoringCase(service, "http://")) {
        service.remove_prefix(7);
    }
    const auto plain = PlainFormOf(service);
    std::string url;
    try {
        url = tovrin::app::AddressPageUrl(value);
    } catch (const tovrin::app::ENotAnAddressService&) {
        // The refresh fails and says why.
        Check(!plain || (plain->port && (*plain->port == 0 || *plain->port > 65535)),
              "a plain service with a valid port was refused");
        return 0;
    }
    Check(url.starts_with(secure ? "https://" : "http://"), "the URL's scheme is not the value's");
    // What the reader accepts, the request can carry as it is.
    const tovrin::net::UrlParts parsed = tovrin::net::SplitUrl(url);
    const std::optional<tovrin::net::UrlParts> parts = parsed;
    for (const std::string& line : {parts->Target(), parts->HostHeader()}) {
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            Check(byte > 32 && byte != 127, "a blank or control character reaches the request");
        }
    }
    Check(parts->secure == secure, "the parts' scheme is not the value's");
    Check(parts->port >= 1, "port 0");
    Check(!parts->Target().empty() && parts->Target().front() == '/', "the target does not start at the root");
    if (plain) {
        Check(parts->host == plain->host, "a plain service gave another host");
        const std::uint32_t port = plain->port ? *plain->port
                                               : (secure ? tovrin::net::kDefaultHttpsPort : tovrin::net::kDefaultHttpPort);
        Check(parts->port == port, "a plain service gave another port");
        Check(parts->Target() == tovrin::app::kAddressPagePath, "a plain service gave another page");
    }
    return 0;
}
