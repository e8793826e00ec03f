// The exchange against a real HTTP server: nginx from the system on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AddressPage.h"
#include "net/CookieStore.h"
#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "tests/support/FetchOutcome.h"
#include "tests/support/NginxServer.h"
#include "tests/support/ScriptedServer.h"

namespace tovrin::net {
namespace {

TEST(NginxExchangeTest, TwoRefreshesShareOneKeptConnection) {
    test::NginxServer nginx;
    TIdHTTP http;
    const std::string url = app::AddressPageUrl(nginx.HostAndPort());
    EXPECT_EQ(http.Get(url), "127.0.0.1\n");
    EXPECT_EQ(http.Get(url), "127.0.0.1\n");
    EXPECT_TRUE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());

    // nginx logs the connection's serial number and its request count, once
    // each reply has gone out.
    std::string text;
    for (int attempt = 0; attempt < 200; ++attempt) {
        text = nginx.AccessLog();
        if (std::count(text.begin(), text.end(), '\n') >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream log(text);
    std::string first, second;
    std::getline(log, first);
    std::getline(log, second);
    const std::string connection = first.substr(0, first.find(' '));
    EXPECT_EQ(first, connection + " 1 GET /ip.php3 HTTP/1.1");
    EXPECT_EQ(second, connection + " 2 GET /ip.php3 HTTP/1.1");
}

// Cookies that a service set come back on one "Cookie" line, which nginx
// takes: like other strict servers it answers 400 to a request whose header
// lines are folded, and to a header line longer than 8190 bytes. The cookies
// come from a scripted server on the same host, as cookies do not tell ports
// apart; the store then sends them to nginx.
TEST(NginxExchangeTest, CookiesGoBackOnOneLineThatNginxTakes) {
    const std::size_t most = CookieStore::kMaxCookieHeaderBytes;
    const struct {
        const char* name;
        std::vector<std::string> cookies;  // name=value, each set by its own "Set-Cookie" line
    } cases[] = {
        {"two cookies longer together than 1024 bytes", {"a=" + std::string(600, 'v'), "b=" + std::string(600, 'w')}},
        {"a value of exactly the most one request carries",
         {"a=" + std::string(4095, 'v'), "b=" + std::string(most - 4097 - 2 - 2, 'w')}},
        {"more than one request carries", {"a=" + std::string(4095, 'v'), "b=" + std::string(4095, 'w'),
                                           "c=" + std::string(4095, 'x'), "d=" + std::string(4095, 'y')}},
    };
    test::NginxServer nginx;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string setCookies;
        for (const auto& cookie : c.cookies) setCookies += "Set-Cookie: " + cookie + "\r\n";
        test::ScriptedServer setter(test::ScriptedServer::Replies(
            {"HTTP/1.1 200 OK\r\n" + setCookies + "Content-Length: 2\r\n\r\nok"}));
        TIdHTTP http;
        ASSERT_EQ(test::Fetch(http, setter.HostAndPort()), (test::Outcome{"ok", "", ""}));
        EXPECT_EQ(test::Fetch(http, nginx.HostAndPort()), (test::Outcome{"127.0.0.1\n", "", ""}));
    }
}

}  // namespace
}  // namespace tovrin::net
