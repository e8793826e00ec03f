// The exchange against a real HTTP server: nginx from the system on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "app/AddressPage.h"
#include "net/IdHTTP.h"
#include "tests/support/NginxServer.h"

namespace tovrin::net {
namespace {

TEST(NginxExchangeTest, TwoRefreshesShareOneKeptConnection) {
    test::NginxServer nginx;
    TIdHTTP http;
    const std::string url = app::AddressPageUrl(nginx.HostAndPort());
    EXPECT_EQ(http.Get(url), "127.0.0.1\n");
    EXPECT_EQ(http.Get(url), "127.0.0.1\n");
    EXPECT_TRUE(http.Socket().IsOpen());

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

}  // namespace
}  // namespace tovrin::net
