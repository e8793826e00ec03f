// Feeds arbitrary proxy settings to the choice of a proxy: the environment's
// variables, and Windows' proxy and bypass lists (which a PAC script that the
// network serves may have written). The choice either refuses the setting
// with EProxyUnusable or gives no proxy or one with a host that holds no
// scheme, path, credentials or blank, and a port of 1 to 65535; a host that
// no_proxy names, or every host for "*", goes straight to the service.
//
// An input is NUL-separated: the URL's host, http_proxy, https_proxy,
// all_proxy, no_proxy, the Windows proxy list and its bypass list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ProxyChoice.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "proxy_choice_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

void CheckProxy(const std::optional<tovrin::net::ProxyServer>& proxy) {
    if (!proxy) return;
    Check(!proxy->host.empty(), "a proxy without a host");
    Check(proxy->port >= 1, "a proxy on port 0");
    for (const char c : proxy->host) {
        Check(c != '/' && c != '@' && c != '?' && c != '#', "a scheme, path or credentials in the host");
        Check(static_cast<unsigned char>(c) > 32, "a blank or control character around the host");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    while (fields.size() < 6) {
        const auto nul = input.find('\0');
        fields.emplace_back(input.substr(0, nul));
        input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    }
    fields.emplace_back(input);
    const std::string& host = fields[0];

    tovrin::net::UrlParts url;
    url.host = host;
    for (const bool secure : {false, true}) {
        url.secure = secure;
        const auto variable = [&fields](std::string_view name) -> std::optional<std::string> {
            const std::string_view names[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy"};
            for (std::size_t i = 0; i < std::size(names); ++i) {
                if (name == names[i] && !fields[i + 1].empty()) return fields[i + 1];
            }
            return std::nullopt;
        };
        try {
            const auto proxy = tovrin::net::ProxyFromEnvironment(variable, url);
            CheckProxy(proxy);
            if (proxy) Check(!tovrin::net::NoProxyNames(fields[4], host), "a host no_proxy names went through a proxy");
        } catch (const tovrin::net::EProxyUnusable&) {
        }
        try {
            CheckProxy(tovrin::net::ProxyFromWindowsLists(fields[5], fields[6], url));
        } catch (const tovrin::net::EProxyUnusable&) {
        }
    }
    Check(tovrin::net::NoProxyNames(fields[4] + ",*", host), "no_proxy \"*\" left a host out");
    return 0;
}
