// Fetches over IPv6 against a scripted server on ::1: the request is the
// IPv4 request byte for byte, both ends read back as the system writes them,
// and a failure is numbered and worded as over IPv4.
#include <gtest/gtest.h>

#include <string>

#include "net/Connection.h"
#include "net/IdHTTP.h"
#include "net/transport/Transport.h"
#include "tests/support/FetchOutcome.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SocketCompat.h"

namespace tovrin::net {
namespace {

using platform::AddressFamily;
using test::Loopback;
using test::Outcome;
using test::ScriptedServer;

// The body "2001:db8::1" is 11 characters long, matching the Content-Length, so an edit to one
// needs the same edit to the other.
constexpr const char* kReply = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n2001:db8::1";

// Swaps only the first occurrence of `from`; a text without it comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A port on ::1 that nobody listens on: bound by the system, then let go.
std::uint16_t ClosedIPv6Port() {
    EXPECT_TRUE(test::sockets::Start());
    const auto fd = test::sockets::NewStreamSocket(AF_INET6);
    sockaddr_in6 address{};
    // Value-initialised, so sin6_port is 0 and bind lets the system pick a free port.
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    test::sockets::Length length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Overwrites `address` with what was really bound; this is how the chosen port becomes known,
    // and it has to happen before the socket is closed.
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    test::sockets::Close(fd);
    test::sockets::End();
    // The port is stored in network byte order.
    return ntohs(address.sin6_port);
}

TEST(IPv6ExchangeTest, RequestIsTheIPv4RequestWithTheHostAsWritten) {
    ScriptedServer v4(ScriptedServer::Replies({kReply}));
    ScriptedServer v6(ScriptedServer::Replies({kReply}), Loopback::IPv6);
    TIdHTTP http4;
    TIdHTTP http6(platform::TcpTransportFactory(), AddressFamily::IPv6);
    EXPECT_EQ(test::Fetch(http4, v4.HostAndPort()), (Outcome{"2001:db8::1", "", ""}));
    EXPECT_EQ(test::Fetch(http6, v6.HostAndPort()), (Outcome{"2001:db8::1", "", ""}));
    // Pins the brackets and port literally, since the comparison below takes its host text from
    // the server helper.
    ASSERT_TRUE(v6.Received().find("\r\nHost: [::1]:" + std::to_string(v6.Port()) + "\r\n") != std::string::npos);
    // The two servers have their own ports, so address and port are swapped together before the
    // requests are compared.
    EXPECT_EQ(v6.Received(), Replaced(v4.Received(), v4.HostAndPort(), v6.HostAndPort()));
}

TEST(IPv6ExchangeTest, EveryIPv6FormOfTheLoopbackReachesTheServerAndReadsBack) {
    ScriptedServer server(ScriptedServer::ReplyThen("", test::Ending::Stall), Loopback::IPv6);
    // Bracketed, bare, named in either case and uncompressed: each must read back in the one short
    // form "::1".
    for (const char* host : {"[::1]", "::1", "localhost", "LOCALHOST", "0:0:0:0:0:0:0:1"}) {
        SCOPED_TRACE(host);
        Connection connection(platform::TcpTransportFactory(), AddressFamily::IPv6);
        connection.OpenConnection(host, server.Port());
        EXPECT_EQ(connection.Socket().PeerAddress(), "::1");
        EXPECT_EQ(connection.Socket().PeerPort(), server.Port());
        EXPECT_EQ(connection.Socket().LocalAddress(), "::1");
        // The system picks the local port, so only its being set can be checked.
        EXPECT_NE(connection.Socket().LocalPort(), 0);
        connection.CloseConnection();
    }
}

TEST(IPv6ExchangeTest, FailuresAreNumberedAndWordedAsOverIPv4) {
    const std::uint16_t closed = ClosedIPv6Port();
    TIdHTTP http(platform::TcpTransportFactory(), AddressFamily::IPv6);
    EXPECT_EQ(test::Fetch(http, "[::1]:" + std::to_string(closed)),
              (Outcome{"", "EIdSocketError", "Socket Error # 10061\r\nConnection refused."}));
    // The same client is used again after the refused connect. Names under .invalid are reserved
    // never to resolve.
    const Outcome unknown = test::Fetch(http, "tovrin-no-such-host.invalid");
    // 11002 is a temporary resolver failure, which says nothing about the name, so it must be
    // sorted out before 11001 is expected.
    if (unknown.message.starts_with("Socket Error # 11002")) GTEST_SKIP() << "this machine's resolver cannot be reached";
    EXPECT_EQ(unknown, (Outcome{"", "EIdSocketError", "Socket Error # 11001\r\nHost not found."}));
}

}  // namespace
}  // namespace tovrin::net
