#include "net/ProxyChoice.h"

#include <vector>

#include "base/TextTrim.h"
#include "base/WholeNumber.h"

namespace tovrin::net {
namespace {

constexpr std::int32_t kHighestPort = 65535;

// `text` cut at every one of `separators`, blanks trimmed, empty pieces dropped.
std::vector<std::string_view> Pieces(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const auto end = text.find_first_of(separators);
        const std::string_view piece = Trim(text.substr(0, end));
        if (!piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = AsciiLower(c);
    return lowered;
}

// A host as names compare: lower case, without an IPv6 literal's brackets
// or a trailing dot.
std::string HostToCompare(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return Lowered(host);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "*" for any run of characters, everything else itself; both in lower case.
bool WildcardMatches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The first of the variables named (lower case, then upper) that is set and not empty.
std::optional<std::string> FirstSet(const EnvironmentLookup& variable, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (auto value = variable(name); value && !Trim(*value).empty()) return value;
    }
    return std::nullopt;
}

// A setting as a failure quotes it: control characters shown as '?'.
std::string Quoted(std::string_view text) {
    std::string quoted(text);
    for (char& c : quoted) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return quoted;
}

}  // namespace

ProxyServer ParseProxy(std::string_view text) {
    const std::string_view written = Trim(text);
    std::string_view rest = written;
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        if (!EqualsIgnoringCase(rest.substr(0, scheme), "http")) {
            throw EProxyUnusable("The proxy " + Quoted(written) + " is not an HTTP proxy");
        }
        rest.remove_prefix(scheme + 3);
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    ProxyServer proxy;
    proxy.port = kDefaultProxyPort;
    // The port's colon is the last one, outside an IPv6 literal's brackets.
    const auto colon = rest.rfind(':');
    if (colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) {
        const std::string_view portText = rest.substr(colon + 1);
        const auto port = ParseWholeNumber(portText);
        if (!port || *port < 1 || *port > kHighestPort) {
            throw EProxyUnusable("The proxy " + Quoted(written) + " has no valid port");
        }
        proxy.port = static_cast<std::uint16_t>(*port);
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) throw EProxyUnusable("The proxy " + Quoted(written) + " names no host");
    for (const char c : rest) {
        if (IsBlankOrControl(c) || c == 127) {
            throw EProxyUnusable("The proxy " + Quoted(written) + " is not a host and port");
        }
    }
    proxy.host = std::string(rest);
    return proxy;
}

bool NoProxyNames(std::string_view noProxy, std::string_view host) {
    const std::string name = HostToCompare(host);
    for (std::string_view entry : Pieces(noProxy, ", \t")) {
        if (entry == "*") return true;
        if (entry.front() == '.') entry.remove_prefix(1);
        const std::string pattern = HostToCompare(entry);
        if (pattern.empty()) continue;
        if (name == pattern || EndsWith(name, "." + pattern)) return true;
    }
    return false;
}

std::optional<ProxyServer> ProxyFromEnvironment(const EnvironmentLookup& variable, const UrlParts& url) {
    if (const auto noProxy = FirstSet(variable, {"no_proxy", "NO_PROXY"}); noProxy && NoProxyNames(*noProxy, url.host)) {
        return std::nullopt;
    }
    auto chosen = url.secure ? FirstSet(variable, {"https_proxy", "HTTPS_PROXY"}) : FirstSet(variable, {"http_proxy"});
    if (!chosen) chosen = FirstSet(variable, {"all_proxy", "ALL_PROXY"});
    if (!chosen) return std::nullopt;
    return ParseProxy(*chosen);
}

std::optional<ProxyServer> ProxyFromWindowsLists(std::string_view proxyList, std::string_view bypassList,
                                                 const UrlParts& url) {
    const std::string name = HostToCompare(url.host);
    for (const std::string_view entry : Pieces(bypassList, "; \t")) {
        if (EqualsIgnoringCase(entry, "<local>")) {
            if (name.find('.') == std::string::npos && name.find(':') == std::string::npos) return std::nullopt;
            continue;
        }
        if (WildcardMatches(HostToCompare(entry), name)) return std::nullopt;
    }
    const std::string_view scheme = url.secure ? "https" : "http";
    for (const std::string_view entry : Pieces(proxyList, "; \t")) {
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) return ParseProxy(entry);
        if (EqualsIgnoringCase(Trim(entry.substr(0, equals)), scheme)) return ParseProxy(entry.substr(equals + 1));
    }
    return std::nullopt;
}

std::optional<ProxyServer> ProxyFor(const platform::SystemProxySettings& settings, std::string_view url) {
    const UrlParts parts = SplitUrl(url);
    switch (settings.form) {
        case platform::SystemProxySettings::Form::None: return std::nullopt;
        case platform::SystemProxySettings::Form::Environment:
            return ProxyFromEnvironment([&settings](std::string_view name) { return settings.Variable(name); }, parts);
        case platform::SystemProxySettings::Form::WindowsLists:
            return ProxyFromWindowsLists(settings.proxyList, settings.bypassList, parts);
    }
    return std::nullopt;
}

}  // namespace tovrin::net
