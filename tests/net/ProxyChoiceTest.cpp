// Which proxy a fetch goes through, from the environment as curl reads it and
// from Windows' proxy and bypass lists.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "net/ProxyChoice.h"
#include "tests/support/RaisedBy.h"

namespace tovrin::net {
namespace {

using Environment = std::map<std::string, std::string>;

std::optional<ProxyServer> FromEnvironment(const Environment& environment, std::string_view url) {
    return ProxyFromEnvironment(
        [&environment](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(std::string(name));
            if (found == environment.end()) return std::nullopt;
            return found->second;
        },
        SplitUrl(url));
}

std::string Shown(const std::optional<ProxyServer>& proxy) { return proxy ? proxy->Name() : "direct"; }

TEST(ProxyChoiceTest, TheEnvironmentIsReadAsCurlReadsIt) {
    const struct {
        const char* what;
        Environment environment;
        const char* url;
        const char* expected;
    } cases[] = {
        {"nothing set", {}, "http://ip.example/ip.php3", "direct"},
        {"http_proxy for http", {{"http_proxy", "proxy:3128"}}, "http://ip.example/", "proxy:3128"},
        {"http_proxy is not for https", {{"http_proxy", "proxy:3128"}}, "https://ip.example/", "direct"},
        {"https_proxy for https", {{"https_proxy", "http://secure:8080"}}, "https://ip.example/", "secure:8080"},
        {"https_proxy is not for http", {{"https_proxy", "secure:8080"}}, "http://ip.example/", "direct"},
        {"HTTPS_PROXY in upper case", {{"HTTPS_PROXY", "upper:1"}}, "https://ip.example/", "upper:1"},
        {"lower case first", {{"https_proxy", "lower:1"}, {"HTTPS_PROXY", "upper:2"}}, "https://ip.example/",
         "lower:1"},
        // A CGI program's environment holds a request's "Proxy:" header there.
        {"HTTP_PROXY in upper case is not read", {{"HTTP_PROXY", "upper:1"}}, "http://ip.example/", "direct"},
        {"all_proxy for either", {{"all_proxy", "every:3128"}}, "https://ip.example/", "every:3128"},
        {"ALL_PROXY in upper case", {{"ALL_PROXY", "every:3128"}}, "http://ip.example/", "every:3128"},
        {"the scheme's own before all_proxy", {{"http_proxy", "own:1"}, {"all_proxy", "every:2"}},
         "http://ip.example/", "own:1"},
        {"an empty one counts as unset", {{"http_proxy", ""}, {"all_proxy", "every:2"}}, "http://ip.example/",
         "every:2"},
        {"no port: curl's 1080", {{"http_proxy", "http://proxy"}}, "http://ip.example/", "proxy:1080"},
        {"a trailing slash", {{"http_proxy", "http://proxy:3128/"}}, "http://ip.example/", "proxy:3128"},
        {"the scheme in any case", {{"http_proxy", "HTTP://proxy:3128"}}, "http://ip.example/", "proxy:3128"},
        {"credentials are left out", {{"http_proxy", "http://user:secret@proxy:3128"}}, "http://ip.example/",
         "proxy:3128"},
        {"an IPv6 proxy", {{"http_proxy", "http://[::1]:3128"}}, "http://ip.example/", "[::1]:3128"},
        {"an IPv6 proxy without a port", {{"http_proxy", "[::1]"}}, "http://ip.example/", "[::1]:1080"},
        {"no_proxy by the host itself", {{"http_proxy", "p:1"}, {"no_proxy", "ip.example"}}, "http://ip.example/",
         "direct"},
        {"no_proxy by a domain", {{"http_proxy", "p:1"}, {"no_proxy", "example"}}, "http://ip.example/", "direct"},
        {"no_proxy with a leading dot", {{"http_proxy", "p:1"}, {"no_proxy", ".example"}}, "http://ip.example/",
         "direct"},
        {"no_proxy is no substring", {{"http_proxy", "p:1"}, {"no_proxy", "xample"}}, "http://ip.example/", "p:1"},
        {"no_proxy, a list", {{"http_proxy", "p:1"}, {"no_proxy", "localhost, 127.0.0.1,ip.example"}},
         "http://ip.example/", "direct"},
        {"no_proxy naming another", {{"http_proxy", "p:1"}, {"no_proxy", "localhost,other.example"}},
         "http://ip.example/", "p:1"},
        {"no_proxy *", {{"all_proxy", "p:1"}, {"no_proxy", "*"}}, "https://ip.example/", "direct"},
        {"no_proxy in any case", {{"http_proxy", "p:1"}, {"no_proxy", "IP.Example"}}, "http://ip.EXAMPLE/",
         "direct"},
        {"NO_PROXY in upper case", {{"http_proxy", "p:1"}, {"NO_PROXY", "ip.example"}}, "http://ip.example/",
         "direct"},
        {"no_proxy by an address", {{"http_proxy", "p:1"}, {"no_proxy", "127.0.0.1"}}, "http://127.0.0.1:8080/",
         "direct"},
        {"no_proxy by an IPv6 address", {{"http_proxy", "p:1"}, {"no_proxy", "::1"}}, "http://[::1]:8080/",
         "direct"},
        {"a trailing dot on the host", {{"http_proxy", "p:1"}, {"no_proxy", "ip.example"}}, "http://ip.example./",
         "direct"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shown(FromEnvironment(c.environment, c.url)), c.expected);
    }
}

TEST(ProxyChoiceTest, AProxyThatCannotBeUsedFailsAndIsNotGoneAround) {
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        {"socks5://tor:9050", "The proxy socks5://tor:9050 is not an HTTP proxy"},
        {"https://proxy:443", "The proxy https://proxy:443 is not an HTTP proxy"},
        {"proxy:99999", "The proxy proxy:99999 has no valid port"},
        {"proxy:port", "The proxy proxy:port has no valid port"},
        {"http://:3128", "The proxy http://:3128 names no host"},
        {"two words:3128", "The proxy two words:3128 is not a host and port"},
        {"line\nbreak:1", "The proxy line?break:1 is not a host and port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(test::RaisedBy([&] { (void)FromEnvironment({{"all_proxy", c.value}}, "http://ip.example/"); }),
                  (test::Raised{"EProxyUnusable", c.message}));
    }
}

TEST(ProxyChoiceTest, WindowsListsAreReadAsWinHttpGivesThem) {
    const struct {
        const char* what;
        const char* proxyList;
        const char* bypassList;
        const char* url;
        const char* expected;
    } cases[] = {
        {"none", "", "", "http://ip.example/", "direct"},
        {"one for every scheme", "proxy:8080", "", "https://ip.example/", "proxy:8080"},
        {"per scheme, http", "http=plain:80;https=secure:443", "", "http://ip.example/", "plain:80"},
        {"per scheme, https", "http=plain:80;https=secure:443", "", "https://ip.example/", "secure:443"},
        {"per scheme, none for https", "http=plain:80;ftp=files:21", "", "https://ip.example/", "direct"},
        {"scheme names in any case", "HTTPS=secure:443", "", "https://ip.example/", "secure:443"},
        {"split by blanks", "http=plain:80 https=secure:443", "", "https://ip.example/", "secure:443"},
        {"the first of several", "first:1;second:2", "", "http://ip.example/", "first:1"},
        {"with a scheme", "http=http://plain:80", "", "http://ip.example/", "plain:80"},
        {"bypassed by name", "proxy:8080", "ip.example", "http://ip.example/", "direct"},
        {"bypassed by a wildcard", "proxy:8080", "*.example;10.*", "http://ip.example/", "direct"},
        {"a wildcard address", "proxy:8080", "10.*", "http://10.1.2.3/", "direct"},
        {"a wildcard that does not match", "proxy:8080", "*.other", "http://ip.example/", "proxy:8080"},
        {"the bypass in any case", "proxy:8080", "IP.EXAMPLE", "http://ip.example/", "direct"},
        {"<local>: a name without a dot", "proxy:8080", "<local>", "http://intranet/", "direct"},
        {"<local>: not a name with dots", "proxy:8080", "<local>", "http://ip.example/", "proxy:8080"},
        {"<local> among others", "proxy:8080", "*.corp;<local>", "http://intranet/", "direct"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shown(ProxyFromWindowsLists(c.proxyList, c.bypassList, SplitUrl(c.url))), c.expected);
    }
}

TEST(ProxyChoiceTest, TheSettingsFormPicksTheReader) {
    platform::SystemProxySettings environment;
    environment.form = platform::SystemProxySettings::Form::Environment;
    environment.variables = {{"http_proxy", "env:1"}};
    EXPECT_EQ(Shown(ProxyFor(environment, "http://ip.example/ip.php3")), "env:1");

    platform::SystemProxySettings windows;
    windows.form = platform::SystemProxySettings::Form::WindowsLists;
    windows.proxyList = "win:2";
    EXPECT_EQ(Shown(ProxyFor(windows, "http://ip.example/ip.php3")), "win:2");

    EXPECT_EQ(Shown(ProxyFor(platform::SystemProxySettings{}, "http://ip.example/ip.php3")), "direct");
}

}  // namespace
}  // namespace tovrin::net
