/*
 * Takes a URL apart by narrowing views of it, copying text only into the parts. The scheme goes
 * first, then the fragment, the port and host, and last the query, so each step searches only what
 * the earlier ones left.
 */
#include "net/UrlParts.h"

#include "base/Exception.h"
#include "base/TextTrim.h"
#include "base/WholeNumber.h"

namespace tovrin::net {
namespace {

constexpr std::int32_t kLowestPort = 1;
constexpr std::int32_t kHighestPort = 65535;

}  // namespace

std::string UrlParts::HostHeader() const {
    return port == (secure ? kDefaultHttpsPort : kDefaultHttpPort) ? host : host + ":" + std::to_string(port);
}

UrlParts SplitUrl(std::string_view url) {
    UrlParts parts;
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        parts.secure = EqualsIgnoringCase(url.substr(0, scheme), "https");
        if (parts.secure) parts.port = kDefaultHttpsPort;
        url.remove_prefix(scheme + 3);
    }
    if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);

    const auto pathStart = url.find_first_of("/?");
    std::string_view authority = url.substr(0, pathStart);
    std::string_view rest = pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);

    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::string_view portText = authority.substr(colon + 1);
        const auto port = ParseWholeNumber(portText);
        // The range is checked before the cast to 16 bits, which would turn 65616 into 80.
        if (!port || *port < kLowestPort || *port > kHighestPort) throw EConvertError(NotAValidIntegerMessage(portText));
        parts.port = static_cast<std::uint16_t>(*port);
        authority = authority.substr(0, colon);
    }
    parts.host = std::string(authority);

    // The query is cut before the last slash is sought, as it may hold slashes: "/a/b?c=/d" gives
    // "/a/", "b" and "?c=/d".
    if (const auto query = rest.find('?'); query != std::string_view::npos) {
        parts.params = std::string(rest.substr(query));
        rest = rest.substr(0, query);
    }
    const auto lastSlash = rest.rfind('/');
    if (lastSlash != std::string_view::npos) {
        parts.path = std::string(rest.substr(0, lastSlash + 1));
        parts.document = std::string(rest.substr(lastSlash + 1));
    }
    return parts;
}

}  // namespace tovrin::net
