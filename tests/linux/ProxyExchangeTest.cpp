// Fetches through a real proxy (tinyproxy) and through scripted loopback
// "proxies" that record every byte or refuse: the request line each side
// received, the tunnel to a TLS nginx, and the proxy's own failures.
#include <gtest/gtest.h>

#include <string>

#include "net/IdHTTP.h"
#include "net/ProxyChoice.h"
#include "platform/SystemProxy.h"
#include "tests/support/FetchOutcome.h"
#include "tests/support/ProxyEnvironment.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TinyproxyServer.h"
#include "tests/support/TlsNginxServer.h"

namespace tovrin::net {
namespace {

using test::Ending;
using test::Outcome;
using test::ScriptedServer;

const std::string kReply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n127.0.0.1\n";
const Outcome kAddress{"127.0.0.1\n", "", ""};

ProxyServer OnLoopback(std::uint16_t port) { return ProxyServer{"127.0.0.1", port}; }

Outcome FetchThrough(const std::optional<ProxyServer>& proxy, const std::string& url) {
    TIdHTTP http;
    http.ThroughProxy(proxy);
    try {
        return {http.Get(url), "", ""};
    } catch (const Exception& e) {
        return {"", e.ClassName(), e.Message()};
    }
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

// A port nothing listens on: one the system handed out, its socket closed.
std::uint16_t ClosedPort() {
    std::uint16_t port = 0;
    {
        ScriptedServer server(ScriptedServer::ReplyThen("", Ending::Close));
        port = server.Port();
    }
    return port;
}

TEST(ProxyExchangeTest, APlainServiceIsAskedOfTinyproxyByItsWholeUrl) {
    ScriptedServer service(ScriptedServer::ReplyThen(kReply, Ending::Close));
    test::TinyproxyServer proxy({});
    const std::string url = "http://" + service.HostAndPort() + "/ip.php3";

    EXPECT_EQ(FetchThrough(OnLoopback(proxy.Port()), url), kAddress);
    EXPECT_EQ(proxy.RequestLines(1), std::vector<std::string>{"GET " + url + " HTTP/1.1"}) << "as the proxy got it";
    EXPECT_EQ(FirstLine(service.Received()), "GET /ip.php3 HTTP/1.1") << "as the service got it";
}

// The request through a proxy is the one sent without it but for its line.
TEST(ProxyExchangeTest, ThroughAProxyOnlyTheRequestLineChanges) {
    ScriptedServer service(ScriptedServer::ReplyThen(kReply, Ending::Close));
    ScriptedServer proxy(ScriptedServer::ReplyThen(kReply, Ending::Close));
    const std::string url = "http://" + service.HostAndPort() + "/ip.php3?x=1";

    ASSERT_EQ(FetchThrough(std::nullopt, url), kAddress);
    ASSERT_EQ(FetchThrough(OnLoopback(proxy.Port()), url), kAddress);
    std::string direct = service.Received();
    ASSERT_EQ(FirstLine(direct), "GET /ip.php3?x=1 HTTP/1.1");
    direct.replace(0, FirstLine(direct).size(), "GET " + url + " HTTP/1.1");
    EXPECT_EQ(proxy.Received(), direct);
    EXPECT_EQ(service.Connections(), 1) << "nothing went around the proxy";
}

TEST(ProxyExchangeTest, AnHttpsServiceIsReachedThroughTinyproxysTunnelWithItsOwnChecks) {
    test::TrustForTlsTests();
    test::TlsNginxServer nginx;
    test::TinyproxyServer proxy({nginx.Port().good, nginx.Port().otherName});
    const std::string url = "https://localhost:" + std::to_string(nginx.Port().good) + "/ip.php3";

    EXPECT_EQ(FetchThrough(OnLoopback(proxy.Port()), url), kAddress);
    EXPECT_EQ(proxy.RequestLines(1),
              std::vector<std::string>{"CONNECT localhost:" + std::to_string(nginx.Port().good) + " HTTP/1.1"});
    const std::string log = nginx.AccessLog(1);
    EXPECT_NE(log.find(" GET /ip.php3 HTTP/1.1"), std::string::npos) << log;

    // The certificate is checked against the service's name, not the proxy's,
    // and fails just as it does without the proxy.
    const std::string otherUrl = "https://localhost:" + std::to_string(nginx.Port().otherName) + "/ip.php3";
    const Outcome direct = FetchThrough(std::nullopt, otherUrl);
    ASSERT_EQ(direct.errorClass, "ETlsCertificateNotTrusted");
    EXPECT_EQ(FetchThrough(OnLoopback(proxy.Port()), otherUrl), direct);
}

TEST(ProxyExchangeTest, TheTunnelIsAskedForWithTheServicesHostAndPort) {
    ScriptedServer proxy(ScriptedServer::ReplyThen(
        "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 5\r\nConnection: close\r\n\r\nnope\n", Ending::Close));
    EXPECT_EQ(FetchThrough(OnLoopback(proxy.Port()), "https://ip.example/ip.php3"),
              (Outcome{"", "EIdHTTPProtocolException",
                       "The proxy 127.0.0.1:" + std::to_string(proxy.Port()) + " answered 502 Bad Gateway"}));
    EXPECT_EQ(proxy.Received(), "CONNECT ip.example:443 HTTP/1.1\r\nHost: ip.example:443\r\n"
                                "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
}

TEST(ProxyExchangeTest, TheProxysOwnFailuresNameIt) {
    const std::string authentication =
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"office\"\r\n"
        "Content-Length: 0\r\n\r\n";
    ScriptedServer asksForCredentials(ScriptedServer::ReplyThen(authentication, Ending::Close));
    const std::string named = "The proxy 127.0.0.1:" + std::to_string(asksForCredentials.Port());
    ScriptedServer hangsUp(ScriptedServer::ReplyThen("", Ending::Close));
    const std::uint16_t closed = ClosedPort();
    const struct {
        const char* what;
        ProxyServer proxy;
        const char* url;
        Outcome expected;
    } cases[] = {
        {"refused", OnLoopback(closed), "http://ip.example/ip.php3",
         {"", "EIdSocketError",
          "The proxy 127.0.0.1:" + std::to_string(closed) +
              " refused the connection: Socket Error # 10061\r\nConnection refused."}},
        {"refused, for a tunnel", OnLoopback(closed), "https://ip.example/ip.php3",
         {"", "EIdSocketError",
          "The proxy 127.0.0.1:" + std::to_string(closed) +
              " refused the connection: Socket Error # 10061\r\nConnection refused."}},
        {"407 to a plain request", OnLoopback(asksForCredentials.Port()), "http://ip.example/ip.php3",
         {"", "EIdHTTPProtocolException", named + " answered 407 Proxy Authentication Required"}},
        {"407 to CONNECT", OnLoopback(asksForCredentials.Port()), "https://ip.example/ip.php3",
         {"", "EIdHTTPProtocolException", named + " answered 407 Proxy Authentication Required"}},
        {"no answer to CONNECT", OnLoopback(hangsUp.Port()), "https://ip.example/ip.php3",
         {"", "EIdConnClosedGracefully",
          "The proxy 127.0.0.1:" + std::to_string(hangsUp.Port()) +
              " closed the connection: Connection Closed Gracefully."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FetchThrough(c.proxy, c.url), c.expected);
    }
}

// A tunnel that failed is never used: the request meant for inside it would
// go to the proxy in plain.
TEST(ProxyExchangeTest, AFailedTunnelIsNotKept) {
    std::string head = "HTTP/1.1 200 Connection established\r\n";
    for (std::size_t i = 0; i <= TIdHTTP::kMaxHeaderLines; ++i) head += "X-Filler: " + std::to_string(i) + "\r\n";
    head += "\r\n";
    ScriptedServer proxy(ScriptedServer::ReplyThen(head, Ending::AnswerAgain));
    TIdHTTP http;
    http.ThroughProxy(OnLoopback(proxy.Port()));
    for (int fetch = 0; fetch < 2; ++fetch) {
        SCOPED_TRACE(fetch);
        EXPECT_EQ(test::RaisedBy([&] { (void)http.Get("https://ip.example/ip.php3"); }).className, "EIdReplyTooLarge");
    }
    EXPECT_EQ(proxy.Connections(), 2);
    EXPECT_EQ(proxy.Received().find("GET "), std::string::npos) << proxy.Received();
}

// The environment as the program reads it, then the fetch.
TEST(ProxyExchangeTest, NoProxyGoesStraightToTheService) {
    ScriptedServer service(ScriptedServer::ReplyThen(kReply, Ending::Close));
    ScriptedServer proxy(ScriptedServer::ReplyThen(kReply, Ending::Close));
    const std::string url = "http://" + service.HostAndPort() + "/ip.php3";
    const auto fetch = [&url] { return FetchThrough(ProxyFor(platform::ReadSystemProxy(url), url), url); };
    {
        const test::ProxyEnvironment environment{{"http_proxy", "http://" + proxy.HostAndPort()}};
        EXPECT_EQ(fetch(), kAddress);
        EXPECT_EQ(proxy.Connections(), 1);
        EXPECT_EQ(service.Connections(), 0);
    }
    {
        const test::ProxyEnvironment environment{{"http_proxy", "http://" + proxy.HostAndPort()},
                                           {"no_proxy", "localhost,127.0.0.1"}};
        EXPECT_EQ(fetch(), kAddress);
        EXPECT_EQ(proxy.Connections(), 1) << "no_proxy names the service";
        EXPECT_EQ(service.Connections(), 1);
    }
}

}  // namespace
}  // namespace tovrin::net
