#pragma once
// Which proxy, if any, a fetch of a URL goes through, from the system's
// settings as text: the environment as curl reads it, or Windows' proxy and
// bypass lists. Pure functions; platform/SystemProxy.h reads the settings.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "net/ProxyServer.h"
#include "net/UrlParts.h"
#include "platform/SystemProxy.h"

namespace tovrin::net {

// A proxy setting names something the exchange cannot go through (a SOCKS
// proxy, a port that is not one); nothing is sent, least of all around it.
TOVRIN_EXCEPTION_CLASS(EProxyUnusable, Exception);

// curl's port for a proxy named without one.
inline constexpr std::uint16_t kDefaultProxyPort = 1080;

// One variable of the environment; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The proxy for `url` as curl picks it: `https_proxy` for an https URL,
// `http_proxy` for an http one, else `all_proxy`, each in lower case first and
// then in upper case, except HTTP_PROXY, which curl leaves alone as a CGI
// program's environment holds a request's "Proxy:" header under that name;
// an empty variable counts as unset. None when `no_proxy` names the host.
[[nodiscard]] std::optional<ProxyServer> ProxyFromEnvironment(const EnvironmentLookup& variable,
                                                              const UrlParts& url);

// Whether `noProxy` (comma- or blank-separated host names, each matching
// itself and its subdomains, a leading dot allowed; "*" for every host)
// names `host`. Case does not count, nor a trailing dot on either.
[[nodiscard]] bool NoProxyNames(std::string_view noProxy, std::string_view host);

// A proxy as a setting writes it: "host:port", "http://host:port" with an
// optional "user:password@" (not used) and trailing "/". Raises EProxyUnusable
// for another scheme, a bad port, or a host with a blank or control character
// (quoted with those shown as '?').
[[nodiscard]] ProxyServer ParseProxy(std::string_view text);

// The proxy for `url` from Windows' lists, as WinHTTP gives them: `proxyList`
// either one proxy for every scheme ("host:port") or per scheme
// ("http=host:port;https=host:port"), entries split by ";" or blanks, the
// first that fits used; `bypassList` entries split the same way, each a host
// pattern with "*" wildcards, or "<local>" for any host without a dot.
[[nodiscard]] std::optional<ProxyServer> ProxyFromWindowsLists(std::string_view proxyList,
                                                               std::string_view bypassList, const UrlParts& url);

// The proxy for `url` under `settings`; none to go straight to the service.
[[nodiscard]] std::optional<ProxyServer> ProxyFor(const platform::SystemProxySettings& settings,
                                                  std::string_view url);

}  // namespace tovrin::net
