// The HTTP exchange against a scripted loopback peer: the exact request bytes,
// what each reply leads to, and what the client keeps between calls.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/AddressPage.h"
#include "net/CookieStore.h"
#include "net/IdExceptions.h"
#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "net/UrlParts.h"
#include "base/Exception.h"
#include "tests/support/ClientSocket.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/FetchOutcome.h"

namespace tovrin::net {
namespace {

using test::ScriptedServer;
using test::ServerConnection;

// Builds the whole head of a request that carries neither cookies nor credentials. It ends with
// the empty line that closes a head, so tests that expect more header lines cut the last two
// bytes, append their lines and close the head again; the extra lines therefore stand after
// "User-Agent".
std::string FirstRequestHead(const std::string& hostLine) {
    return "GET /ip.php3 HTTP/1.1\r\n"
           "Content-Type: text/html\r\n"
           "Host: " + hostLine + "\r\n"
           "Accept: text/html, */*\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
           "\r\n";
}

using test::Outcome;

// An empty errorClass in the result stands for success; a raised exception shows as its class name
// and message, so tests can compare failures as plain values.
Outcome Fetch(TIdHTTP& http, const ScriptedServer& server) { return test::Fetch(http, server.HostAndPort()); }

// Counts the empty line that ends the head as the sixth line. Order, letter case and spacing are
// all part of the comparison.
TEST(ExchangeTest, FirstRequestIsTheSixLinesByteForByte) {
    ScriptedServer server(ScriptedServer::Replies({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}));
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server).body, "ok");
    EXPECT_EQ(server.Received(), FirstRequestHead(server.HostAndPort()));
}

// One scripted reply and what a single fetch must make of it. The expected Outcome lists body,
// error class and message in that order.
struct ReplyCase {
    // Also becomes the suffix of the generated test's name, so it must be unique and hold nothing
    // but letters, digits and underscores.
    const char* name;
    std::string reply;  // sent whole, then the server keeps the connection open
    Outcome expected;
    // Needed where the close itself marks the end of the body or cuts the reply short. Left false,
    // the client has to find the end from the reply alone, and reading past it would leave it
    // waiting.
    bool serverCloses = false;  // close right after the reply
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as a dump of the struct's bytes.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class ReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, EndsAsExpected) {
    const ReplyCase& c = GetParam();
    ScriptedServer server([&c](ServerConnection& connection) {
        // An empty head means that no request came, so there is nothing to answer.
        if (connection.ReadRequestHead().empty()) return;
        connection.Send(c.reply);
        if (c.serverCloses) {
            connection.Close();
        } else {
            // Holds the connection open, so that a body which ends correctly here was ended by its
            // length, its last chunk or its status and not by a close.
            connection.WaitForClientClose();
        }
    });
    // Declared after the server and so destroyed before it, while the peer may still be waiting
    // for the client to close.
    TIdHTTP http;
    const Outcome outcome = Fetch(http, server);
    EXPECT_EQ(outcome.errorClass, c.expected.errorClass);
    EXPECT_EQ(outcome.message, c.expected.message);
    EXPECT_EQ(outcome.body, c.expected.body);
}

// The outcome of a reply that is refused for its status: the message is the status line exactly as
// received, and the body is not handed on even if one was sent, as with the nine bytes "not found"
// of the 404 case.
Outcome Protocol(const std::string& statusLine) { return {"", "EIdHTTPProtocolException", statusLine}; }

INSTANTIATE_TEST_SUITE_P(
    StatusAndBody, ReplyTest,
    testing::Values(
        ReplyCase{"CountedBodyKeepsItsLineEnd",
                  "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n10.0.0.1\r\n", {"10.0.0.1\r\n", "", ""}},
        ReplyCase{"ChunkedBodyJoinsChunks",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n10.0.\r\n3\r\n0.1\r\n0\r\n\r\n",
                  {"10.0.0.1", "", ""}},
        ReplyCase{"ChunkExtensionWithoutSpaceEndsTheBody",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n3;x=1\r\nfgh\r\n0\r\n\r\n",
                  {"abcde", "", ""}},
        ReplyCase{"ChunkedNeedsExactCase",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
                  {"3\r\nabc\r\n0\r\n\r\n", "", ""}, true},
        ReplyCase{"BodyUntilTheClose", "HTTP/1.1 200 OK\r\n\r\n1.2.3.4", {"1.2.3.4", "", ""}, true},
        ReplyCase{"NegativeLengthCountsAsNone", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc",
                  {"abc", "", ""}, true},
        ReplyCase{"CountedBodyCutShortByTheCloseIsKept",
                  "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n1.2.3.4", {"1.2.3.4", "", ""}, true},
        ReplyCase{"ZeroLengthIsEmpty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", {"", "", ""}},
        ReplyCase{"NoContentReadsNoBody", "HTTP/1.1 204 No Content\r\n\r\n", {"", "", ""}},
        ReplyCase{"NulBytesArriveUnchanged", std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\na\0b", 41),
                  {std::string("a\0b", 3), "", ""}},
        ReplyCase{"InterimReplyIsSkipped",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {"ok", "", ""}},
        ReplyCase{"MovedPermanently", "HTTP/1.1 301 Moved Permanently\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n",
                  Protocol("HTTP/1.1 301 Moved Permanently")},
        ReplyCase{"Found", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n",
                  Protocol("HTTP/1.1 302 Found")},
        ReplyCase{"TemporaryRedirect", "HTTP/1.1 307 Temporary Redirect\r\nContent-Length: 0\r\n\r\n",
                  Protocol("HTTP/1.1 307 Temporary Redirect")},
        ReplyCase{"SuccessWithLocationIsARedirect", "HTTP/1.1 200 OK\r\nLocation: /x\r\nContent-Length: 2\r\n\r\nok",
                  Protocol("HTTP/1.1 200 OK")},
        ReplyCase{"NotModified", "HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n",
                  Protocol("HTTP/1.1 304 Not Modified")},
        ReplyCase{"SwitchingProtocols", "HTTP/1.1 101 Switching Protocols\r\nContent-Length: 0\r\n\r\n",
                  Protocol("HTTP/1.1 101 Switching Protocols")},
        ReplyCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
                  Protocol("HTTP/1.1 404 Not Found")},
        ReplyCase{"ServerError", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
                  Protocol("HTTP/1.1 500 Internal Server Error")},
        ReplyCase{"CodeOfSixHundred", "HTTP/1.1 600 Odd\r\nContent-Length: 0\r\n\r\n", Protocol("HTTP/1.1 600 Odd")},
        ReplyCase{"StatusLineWithoutSpace", "Garbage\r\nContent-Length: 0\r\n\r\n", Protocol("Garbage")},
        ReplyCase{"StatusLineWithoutNumber", "HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n", Protocol("HTTP/1.1 OK")},
        ReplyCase{"EmptyStatusLine", "\r\nContent-Length: 0\r\n\r\n", Protocol("")},
        ReplyCase{"HeadCutShortByTheClose", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n",
                  {"", "EIdException", "Undefined situation"}, true},
        ReplyCase{"CloseBeforeTheFirstHeaderLine", "HTTP/1.1 200 OK\r\n",
                  {"", "EIdConnClosedGracefully", "Connection Closed Gracefully."}, true},
        ReplyCase{"CloseBeforeAnything", "", {"", "EIdConnClosedGracefully", "Connection Closed Gracefully."}, true},
        ReplyCase{"CloseInsideTheStatusLine", "HTTP/1.1 2",
                  {"", "EIdConnClosedGracefully", "Connection Closed Gracefully."}, true},
        ReplyCase{"ContentRangeOfTheWrongForm",
                  "HTTP/1.1 200 OK\r\nContent-Range: bytes */1000\r\nContent-Length: 2\r\n\r\nok",
                  {"", "EConvertError", "'*/1000' is not a valid integer value"}},
        ReplyCase{"ContentRangeOfTheRightForm",
                  "HTTP/1.1 200 OK\r\nContent-Range: bytes 0-1/1000\r\nContent-Length: 2\r\n\r\nok", {"ok", "", ""}},
        ReplyCase{"FoldedHeaderValue", "HTTP/1.1 200 OK\r\nContent-Length:\r\n 2\r\n\r\nok", {"ok", "", ""}}),
    [](const testing::TestParamInfo<ReplyCase>& param) { return std::string(param.param.name); });

// The body of an error reply is read before the status is reported. With no length and no close
// that read cannot finish, so the timeout surfaces in place of the protocol exception for the 404.
TEST(ExchangeTest, ErrorReplyWithoutLengthOnAnOpenConnectionTimesOut) {
    ScriptedServer server([](ServerConnection& connection) {
        if (connection.ReadRequestHead().empty()) return;
        connection.Send("HTTP/1.1 404 Not Found\r\n\r\npartial");
        // This wait has to outlast the client's read timeout; a close by the peer would end the
        // body and bring out the 404 instead.
        connection.WaitForClientClose(std::chrono::milliseconds(10000));
    });
    TIdHTTP http;
    const Outcome outcome = Fetch(http, server);
    EXPECT_EQ(outcome.errorClass, "EIdReadTimeout");
    EXPECT_EQ(outcome.message, "Read Timeout");
    // The exchange sets a timeout of its own while it reads, and must restore the former value, 0,
    // also when an exception leaves it.
    EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).ReadTimeout(), 0) << "the timeout is put back after a failure";
}

TEST(ExchangeTest, KeptConnectionCarriesTheNextRequest) {
    ScriptedServer server(ScriptedServer::Replies({
        "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\na",  // 1.0 without "Connection" still keeps it
        "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb",
    }));
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server).body, "a");
    EXPECT_EQ(Fetch(http, server).body, "b");
    EXPECT_EQ(server.Connections(), 1);
    // Both heads arrive back to back on the one connection, and the second is no different from
    // the first.
    EXPECT_EQ(server.Received(0), FirstRequestHead(server.HostAndPort()) + FirstRequestHead(server.HostAndPort()));
}

// The header's value is compared as a whole, ignoring case and surrounding blanks: "  Close " asks
// for the close, "close, foo" does not.
TEST(ExchangeTest, CloseAskedForEndsTheConnectionAfterSuccessAndFailure) {
    ScriptedServer server(ScriptedServer::RepliesPerConnection({
        {"HTTP/1.1 200 OK\r\nConnection:  Close \r\nContent-Length: 1\r\n\r\na"},
        {"HTTP/1.1 500 Oops\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\nConnection: close, foo\r\nContent-Length: 1\r\n\r\nc"},  // other tokens keep it
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nnever"},
    }));
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server).body, "a");
    EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
    // The close must also happen when the reply ends in an exception, or the next request would go
    // out on a connection the server is giving up.
    EXPECT_EQ(Fetch(http, server).message, "HTTP/1.1 500 Oops");
    EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
    EXPECT_EQ(Fetch(http, server).body, "c");
    EXPECT_TRUE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
    // The first two replies each end their connection, so the second and third fetch had to
    // connect anew.
    EXPECT_EQ(server.Connections(), 3);
}

// The peer answers with the index of its connection, so the body tells which connection served the
// fetch: "0" for the first, "1" for its replacement.
TEST(ExchangeTest, ConnectionClosedByTheServerMeanwhileIsReplacedSilently) {
    ScriptedServer server([](ServerConnection& connection) {
        if (connection.ReadRequestHead().empty()) return;
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n" + std::to_string(connection.Index()));
        connection.Close();  // after the reply, as an idle timeout would
    });
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server).body, "0");
    // The close has to reach the client's socket before the next fetch. Without this wait the
    // second request could be written to the old connection first, and the result would depend on
    // timing.
    ASSERT_TRUE(test::AwaitOnClientSocket(net::ForTesting::HttpProbe::ConnectionOf(http).Socket(), test::PeerDid::Close));
    EXPECT_EQ(Fetch(http, server).body, "1");
    EXPECT_EQ(server.Connections(), 2);
}

// Of the four cookies in the first reply just "a" comes back: "s" is secure, "e" has no value and
// "far" names a foreign domain. "A=2" then replaces it under the new letter case. The third reply
// gives no path and still hits the same cookie, since domain and name alone identify it; its
// max-age of 0 leaves the fourth request without a "Cookie" line.
TEST(ExchangeTest, CookiesAreSentReplacedAndExpired) {
    ScriptedServer server(ScriptedServer::Replies({
        "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: s=x; secure\r\n"
        "Set-Cookie: e=\r\nSet-Cookie: far=1; domain=other.example\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nSet-Cookie: A=2; path=/\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nSet-Cookie: a=3; max-age=0\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
    }));
    TIdHTTP http;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Fetch(http, server).errorClass, "");
    const std::string head = FirstRequestHead(server.HostAndPort());
    // The lambda is called on the spot with "a=1", so this is a string and not a function.
    const std::string withCookie = [&](const std::string& cookie) {
        return head.substr(0, head.size() - 2) + "Cookie: " + cookie + "\r\n\r\n";
    }("a=1");
    const std::string replaced = head.substr(0, head.size() - 2) + "Cookie: A=2\r\n\r\n";
    EXPECT_EQ(server.Received(), head + withCookie + replaced + head);
}

// A "Digest" challenge alone changes nothing, so the second request is still bare. The second
// reply also offers "basic", matched in any letter case, and the next request carries credentials.
// The client does not repeat a request by itself: both 401 replies are reported as failures.
TEST(ExchangeTest, BasicChallengeAddsEmptyCredentialsForTheRestOfTheRun) {
    ScriptedServer server(ScriptedServer::Replies({
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=x\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=x\r\n"
        "WWW-Authenticate: basic realm=\"x\"\r\nSet-Cookie: c=1\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
    }));
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server).message, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(Fetch(http, server).message, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(Fetch(http, server).errorClass, "");
    const std::string head = FirstRequestHead(server.HostAndPort());
    // "Og==" is the Base64 form of a single colon, an empty user name and an empty password. The
    // cookie shows that a reply that fails still has its cookies stored; its line follows the
    // credentials.
    const std::string third = head.substr(0, head.size() - 2) + "Authorization: Basic Og==\r\nCookie: c=1\r\n\r\n";
    EXPECT_EQ(server.Received(), head + head + third);
}

// Servers refuse folded request headers (RFC 9112 forbids them), so the
// "Cookie" line goes whole, however long.
TEST(ExchangeTest, LongCookieLineIsSentWhole) {
    // Two such values make a "Cookie" line of 1214 bytes: 10 for "Cookie: a=", 600, 4 for "; b="
    // and 600 again.
    const std::string big(600, 'v');
    ScriptedServer server(ScriptedServer::Replies({
        "HTTP/1.1 200 OK\r\nSet-Cookie: a=" + big + "\r\nSet-Cookie: b=" + big + "\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
    }));
    TIdHTTP http;
    (void)Fetch(http, server);
    (void)Fetch(http, server);
    const std::string received = server.Received();
    // The line breaks at both ends of the pattern matter: a fold anywhere inside the line, or
    // another header after it, would make the search fail.
    EXPECT_NE(received.find("\r\nCookie: a=" + big + "; b=" + big + "\r\n\r\n"), std::string::npos);
}

struct IgnoredCookieCase {
    const char* name;
    // Serves both as the header the server sends and as the "Cookie" value expected back. That
    // works because the case that is sent has no attributes and no blanks to trim.
    std::string setCookie;
    bool sent;
};

// What a cookie may hold before it is ignored; an ignored cookie neither
// fails the reply nor shows in the next request.
TEST(ExchangeTest, CookiesTooLargeOrWithLineBreaksAreIgnored) {
    // The limit counts name and value without the "=": 1 + 4095 bytes just fit, 1 + 4096 do not. A
    // lone carriage return does not end the header line, so it reaches the cookie; sent back, it
    // could start a line of its own in the next request's head. In the last case everything before
    // the "=" is the name, both carriage returns included.
    const IgnoredCookieCase cases[] = {
        {"name and value of 4096 bytes", "a=" + std::string(4095, 'v'), true},
        {"name and value of 4097 bytes", "a=" + std::string(4096, 'v'), false},
        {"carriage return inside the value", "a=x\ry: z", false},
        {"NUL inside the value", std::string("a=x\0y", 5), false},
        {"carriage return inside the name", "a\rX-Injected: 1\r=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(ScriptedServer::Replies({
            "HTTP/1.1 200 OK\r\nSet-Cookie: " + c.setCookie + "\r\nContent-Length: 2\r\n\r\nok",
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
        }));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server).body, "ok");
        EXPECT_EQ(Fetch(http, server).body, "ok");
        const std::string head = FirstRequestHead(server.HostAndPort());
        std::string second = head;
        if (c.sent) second = head.substr(0, head.size() - 2) + "Cookie: " + c.setCookie + "\r\n\r\n";
        // Comparing both heads in full also shows that an ignored cookie leaves no empty "Cookie"
        // line behind.
        EXPECT_EQ(server.Received(), head + second);
    }
}

// A service that names a new cookie of nearly the largest size at every
// refresh: the store makes room each time past its limit, and no request
// carries more than the bounded "Cookie" value.
TEST(ExchangeTest, RotatingCookieNamesKeepWorkingWithBoundedRequests) {
    // Small enough to be stored, as even a name like "r319" gives 4004 of the 4096 bytes allowed,
    // and large enough that two cookies fit into one "Cookie" value but a third does not.
    const std::string value(4000, 'v');
    // Written by the peer while the client fetches and read by the test, hence atomic. The compare
    // and the store that follows are two separate steps, which is enough with a single connection
    // doing the writing.
    std::atomic<std::size_t> largestHead{0};
    ScriptedServer server([&](ServerConnection& peer) {
        // The count belongs to one connection. After a reconnect the names would start again at
        // "r0" and replace stored cookies instead of adding new ones, so the test relies on the
        // connection being kept, which it checks at the end.
        for (std::size_t n = 0;; ++n) {
            const std::string request = peer.ReadRequestHead();
            if (request.empty()) return;
            if (request.size() > largestHead) largestHead = request.size();
            peer.Send("HTTP/1.1 200 OK\r\nSet-Cookie: r" + std::to_string(n) + "=" + value +
                      "\r\nContent-Length: 2\r\n\r\nok");
        }
    });
    TIdHTTP http;
    // With room for 300 cookies this makes 320 replies, so the last 20 arrive at a full store and
    // each pushes out an older cookie.
    const std::size_t refreshes = CookieStore::kMaxCookies + 20;
    for (std::size_t i = 0; i < refreshes; ++i) {
        const Outcome outcome = Fetch(http, server);
        ASSERT_EQ(outcome.errorClass, "") << "refresh " << i << ": " << outcome.message;
    }
    // Stops the test here if there is no store, because the next line dereferences the pointer.
    ASSERT_NE(net::ForTesting::HttpProbe::CookiesOf(http), nullptr);
    EXPECT_EQ(net::ForTesting::HttpProbe::CookiesOf(http)->Cookies().size(), CookieStore::kMaxCookies);
    EXPECT_EQ(server.Connections(), 1);
    // The fixed lines come on top of the value.
    EXPECT_LE(largestHead.load(), CookieStore::kMaxCookieHeaderBytes + 1024);
    // Without a lower bound the check above would also pass if no cookies were sent. More than
    // 8000 bytes takes two of the 4000-byte values.
    EXPECT_GT(largestHead.load(), 2 * value.size()) << "the largest requests did carry cookies";
}

TEST(ExchangeTest, RefusedConnectionFailsWithTheSocketError) {
    // The server lives just long enough to be given a port. Once its block ends nothing listens
    // there, and the connection attempt is refused.
    std::uint16_t port = 0;
    { ScriptedServer closed([](ServerConnection&) {}); port = closed.Port(); }
    TIdHTTP http;
    try {
        (void)http.Get(app::AddressPageUrl("127.0.0.1:" + std::to_string(port)));
        // Reached when Get returns normally. FAIL records the failure and leaves the test without
        // throwing, so the handler below does not see it.
        FAIL() << "expected a refusal";
    } catch (const EIdSocketError& e) {
        // 10061 is the Winsock code for a refused connection. The message puts the number on its
        // first line and the text on its second.
        EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
        EXPECT_EQ(e.LastError(), 10061);
    }
}

// A head that an over-long line cuts short still decides, by the lines that
// came before it, whether the connection is kept.
TEST(ExchangeTest, HeadCutShortByALongLineKeepsOrClosesByTheLinesBeforeIt) {
    // One byte past the limit, the shortest line that is refused.
    const std::string longLine(Connection::kMaxLineLength + 1, 'x');
    for (const bool asksToClose : {true, false}) {
        SCOPED_TRACE(asksToClose ? "Connection: close" : "no Connection line");
        // The "Connection" line has to come before the long one: reading of the head stops there,
        // and what follows has no say.
        const std::string reply =
            std::string("HTTP/1.1 200 OK\r\n") + (asksToClose ? "Connection: close\r\n" : "") + longLine + "\r\n";
        ScriptedServer server(ScriptedServer::ReplyThen(reply, test::Ending::Stall));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server), (Outcome{"", "EIdReadLnMaxLineLengthExceeded", "Max line length exceeded."}));
        // The fetch fails in the same way in both runs, so the difference comes from the
        // "Connection" line alone. Without it the connection stays open, as HTTP/1.1 has it by
        // default.
        EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen(), !asksToClose);
    }
}

}  // namespace
}  // namespace tovrin::net
