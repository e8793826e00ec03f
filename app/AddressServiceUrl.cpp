/*
 * Turns what a user wrote for an address service into one full URL, or into the reason it cannot
 * be one. The text is read from the left: scheme, then host and port, then path, each a view into
 * the caller's text, and the URL is put together only once they have passed. The first rule broken
 * ends the reading, so a refusal gives one reason.
 */
#include "app/AddressServiceUrl.h"

#include <charconv>
#include <cstdint>

#include "base/TextTrim.h"

namespace tovrin::app {
namespace {

constexpr std::string_view kSchemeMark = "://";

[[nodiscard]] bool IsHostNameCharacter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// Enough for an IPv6 address, also one with a dotted IPv4 tail. '%' is not among them, so a zone
// is refused.
[[nodiscard]] bool IsAddressLiteralCharacter(char c) noexcept {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

// A path byte the request line can carry as it is: printable ASCII but for
// the blank (which would end the target) and '#' (which ends it in a URL).
[[nodiscard]] bool IsPathCharacter(char c) noexcept {
    return c > ' ' && c < 127 && c != '#';
}

[[nodiscard]] AddressServiceReading Refused(std::string reason) {
    return NotAnAddressService{std::move(reason)};
}

}  // namespace

AddressServiceReading ReadAddressService(std::string_view value) {
    std::string_view rest = Trim(value);
    if (rest.empty()) return Refused("it is empty");

    bool secure = false;
    if (const auto mark = rest.find(kSchemeMark); mark != std::string_view::npos) {
        const std::string_view scheme = rest.substr(0, mark);
        if (EqualsIgnoringCase(scheme, "https")) {
            secure = true;
        } else if (!EqualsIgnoringCase(scheme, "http")) {
            return Refused("only http:// and https:// services can be asked");
        }
        rest.remove_prefix(mark + kSchemeMark.size());
    }

    const auto pathStart = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, pathStart);
    // Without a path, pathStart is npos: as a length it means the rest, but as a start it would
    // make substr throw.
    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);

    // Looked for before the split at ':', or "user:word@host" would be refused for its port. A
    // path may hold '@'.
    if (authority.find('@') != std::string_view::npos) return Refused("a user name or password has no place in it");
    std::string_view host;
    std::string_view portText;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return Refused("the address in [ ] has no closing ]");
        // The brackets stay in host because the URL needs them: "[::1]:81" gives host "[::1]",
        // inner "::1" and portText "81".
        host = authority.substr(0, close + 1);
        const std::string_view inner = host.substr(1, host.size() - 2);
        if (inner.empty() || inner.find(':') == std::string_view::npos) {
            return Refused("[ ] must hold an IPv6 address");
        }
        for (const char c : inner) {
            if (!IsAddressLiteralCharacter(c)) return Refused("[ ] must hold an IPv6 address");
        }
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return Refused("only a port may follow the address in [ ]");
            portText = after.substr(1);
            if (portText.empty()) return Refused("the port after ':' is missing");
        }
    } else {
        // An IPv6 address without brackets does not get through: "::1" has an empty host, and
        // "a::1" leaves ":1" as its port.
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return Refused("the port after ':' is missing");
        }
        if (host.empty()) return Refused("it names no host");
        for (const char c : host) {
            if (!IsHostNameCharacter(c)) {
                return Refused("a host name holds only letters, digits, '-', '_' and '.'");
            }
        }
    }

    if (!portText.empty()) {
        std::uint32_t port = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars stops at the first character that is no digit: "80x" parses as 80, and only
        // the test of end refuses it. A number too large for 32 bits sets error.
        if (error != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535) {
            return Refused("the port must be a number from 1 to 65535");
        }
    }

    if (path.starts_with('#')) path = {};
    // Cut before the check below, so a blank in the fragment refuses nothing: "/ip#a b" becomes
    // "/ip".
    if (const auto fragment = path.find('#'); fragment != std::string_view::npos) path = path.substr(0, fragment);
    for (const char c : path) {
        if (!IsPathCharacter(c)) return Refused("the page's path may not hold blanks or control characters");
    }

    AddressServiceUrl result;
    result.secure = secure;
    result.url = secure ? "https://" : "http://";
    result.url += host;
    // An address in brackets always carries its port, so that the colons
    // inside it are never taken for the port's.
    if (!portText.empty()) {
        result.url += ':';
        result.url += portText;
    } else if (host.starts_with('[')) {
        result.url += secure ? ":443" : ":80";
    }
    // "host" asks the default page, but "host/" has the path "/" and keeps it; "host?x=1" becomes
    // "host/?x=1".
    if (path.empty()) {
        result.url += kAddressPagePath;
    } else {
        if (path.front() == '?') result.url += '/';
        result.url += path;
    }
    return result;
}

std::string NotAnAddressServiceMessage(std::string_view valueName, std::string_view value,
                                       std::string_view reason) {
    std::string shown;
    for (const char c : Trim(value)) {
        // As a signed char, a byte of a multi-byte UTF-8 character would be negative and pass for
        // a control character.
        const auto byte = static_cast<unsigned char>(c);
        shown += (byte < 32 || byte == 127) ? '?' : c;
    }
    std::string message(valueName);
    message += ": \"";
    message += shown;
    message += "\" is not an address service: ";
    message += reason;
    return message;
}

}  // namespace tovrin::app
