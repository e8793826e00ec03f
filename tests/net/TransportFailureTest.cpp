// Whole fetches over connections that fail: the service closing or resetting
// at every byte of a reply, a kept connection that changed while idle, names
// without an address, over-long lines, and services that never stop sending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>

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
#include "tests/support/ScriptDone.h"

namespace tovrin::net {
namespace {

using test::Ending;
using test::ScriptedServer;
using test::ServerConnection;

using test::Fetch;
using test::Outcome;

Outcome Fetch(TIdHTTP& http, const ScriptedServer& server) { return Fetch(http, server.HostAndPort()); }

Outcome Success(std::string body) { return {std::move(body), "", ""}; }
const Outcome kClosedGracefully{"", "EIdConnClosedGracefully", "Connection Closed Gracefully."};
const Outcome kUndefined{"", "EIdException", "Undefined situation"};
const Outcome kReset{"", "EIdSocketError", "Socket Error # 10054\r\nConnection reset by peer."};
const Outcome kTooLong{"", "EIdReadLnMaxLineLengthExceeded", "Max line length exceeded."};

Outcome TooLarge(const std::string& message) { return {"", "EIdReplyTooLarge", message}; }

using Done = test::ScriptDone;

const std::string kStatusLine = "HTTP/1.1 200 OK\r\n";
const std::string kHeaderLine = "Content-Length: 8\r\n";
const std::string kReply = kStatusLine + kHeaderLine + "\r\n" + "10.0.0.1";

// What a fetch ends with when the service closes after `cut` bytes of kReply.
Outcome AfterCloseAt(std::size_t cut) {
    const std::size_t head = kStatusLine.size() + kHeaderLine.size() + 2;
    if (cut < kStatusLine.size()) return kClosedGracefully;  // an unfinished status line reads as empty,
                                                             // then the first header line is missing
    if (cut == kStatusLine.size()) return kClosedGracefully;
    if (cut < head) return kUndefined;  // the head ends early and the connection is gone
    return Success(kReply.substr(head, cut - head));  // a counted body cut short is kept
}

// The service cuts the reply after as many bytes as the connection's number.
ScriptedServer::Script CutAtConnectionIndex(Ending ending) {
    return [ending](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        peer.Send(std::string_view(kReply).substr(0, static_cast<std::size_t>(peer.Index())));
        ending == Ending::Reset ? peer.Reset() : peer.Close();
    };
}

TEST(TransportFailureTest, CloseAtEveryByteOfTheReply) {
    ScriptedServer server(CutAtConnectionIndex(Ending::Close));
    for (std::size_t cut = 0; cut <= kReply.size(); ++cut) {
        SCOPED_TRACE(testing::PrintToString(kReply.substr(0, cut)));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server), AfterCloseAt(cut));
        if (cut < kReply.size()) {
            EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
        }
    }
}

TEST(TransportFailureTest, ResetAtEveryByteOfTheReplyLeavesTheSocketOpen) {
    ScriptedServer server(CutAtConnectionIndex(Ending::Reset));
    for (std::size_t cut = 0; cut < kReply.size(); ++cut) {
        SCOPED_TRACE(testing::PrintToString(kReply.substr(0, cut)));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server), kReset);
        EXPECT_TRUE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
    }
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
}

TEST(TransportFailureTest, NextRefreshAfterAResetConnectsAnew) {
    ScriptedServer server([](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        if (peer.Index() == 0) {
            peer.Send(kStatusLine);
            peer.Reset();
            return;
        }
        peer.Send(kReply);
        peer.WaitForClientClose();
    });
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server), kReset);
    EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
    EXPECT_EQ(server.Connections(), 2);
}

TEST(TransportFailureTest, ResetOfAnIdleConnectionFailsTheNextRefreshBeforeItSends) {
    Done reset;
    ScriptedServer server([&](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        peer.Send(kReply);
        if (peer.Index() == 0) {
            peer.Reset();
            reset.Tell();
            return;
        }
        peer.WaitForClientClose();
    });
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
    reset.Await();
    ASSERT_TRUE(test::AwaitOnClientSocket(net::ForTesting::HttpProbe::ConnectionOf(http).Socket(), test::PeerDid::Reset));
    EXPECT_EQ(Fetch(http, server), kReset);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
    EXPECT_EQ(server.Connections(), 2);
    const std::string requests = server.Received(0);
    EXPECT_EQ(requests.find("GET"), requests.rfind("GET")) << "nothing was sent on the reset connection";
}

TEST(TransportFailureTest, BytesArrivingOnAnIdleConnectionStartTheNextReply) {
    std::promise<void> firstFetchOver;
    Done sent;
    static constexpr std::string_view kUnasked = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb";
    ScriptedServer server([&](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na");
        firstFetchOver.get_future().wait();
        peer.Send(kUnasked);
        sent.Tell();
        peer.WaitForClientClose();
    });
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server), Success("a"));
    EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).BufferedBytes(), 0u);
    firstFetchOver.set_value();
    sent.Await();
    ASSERT_TRUE(test::AwaitUnreadBytes(net::ForTesting::HttpProbe::ConnectionOf(http).Socket(), static_cast<int>(kUnasked.size())));
    EXPECT_EQ(Fetch(http, server), Success("b"));
    EXPECT_EQ(server.Connections(), 1);
    // The reply was there before the request; the request still goes out.
    EXPECT_TRUE(server.AwaitReceived(
        [](const std::string& requests) { return requests.find("GET") != requests.rfind("GET"); }, 0));
}

TEST(TransportFailureTest, ReusedConnectionAnsweredOrClosedInstead) {
    {
        SCOPED_TRACE("answered");
        ScriptedServer server(ScriptedServer::ReplyThen(kReply, Ending::AnswerAgain));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
        EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
        EXPECT_EQ(server.Connections(), 1);
    }
    {
        // The probe before the request cannot see a close that comes after it:
        // that fetch fails, and the next one connects anew.
        SCOPED_TRACE("closed instead");
        ScriptedServer server(ScriptedServer::ReplyThen(kReply, Ending::CloseOnNextRequest));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
        EXPECT_TRUE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
        EXPECT_EQ(Fetch(http, server), kClosedGracefully);
        EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
        EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
        EXPECT_EQ(server.Connections(), 2);
    }
}

TEST(TransportFailureTest, HostWithoutAnAddressIsNotFound) {
    TIdHTTP http;
    const Outcome outcome = Fetch(http, "tovrin-no-such-host.invalid");
    if (outcome.message.starts_with("Socket Error # 11002")) {
        GTEST_SKIP() << "this machine's resolver cannot be reached";
    }
    EXPECT_EQ(outcome, (Outcome{"", "EIdSocketError", "Socket Error # 11001\r\nHost not found."}));
    EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
}

TEST(TransportFailureTest, HeaderLineOf16384BytesIsReadAndOneMoreFails) {
    // "X: " and the value, with the carriage return counted.
    const auto header = [](std::size_t bytesBeforeLineFeed) {
        return "X: " + std::string(bytesBeforeLineFeed - 4, 'v') + "\r\n";
    };
    for (const auto& [size, expected] : {std::pair{16384, Success("ok")}, std::pair{16385, kTooLong}}) {
        SCOPED_TRACE(size);
        ScriptedServer server(ScriptedServer::ReplyThen(
            kStatusLine + header(static_cast<std::size_t>(size)) + "Content-Length: 2\r\n\r\nok", Ending::Stall));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server), expected);
    }
}

TEST(TransportFailureTest, StatusLineOver16384BytesFails) {
    ScriptedServer server(ScriptedServer::ReplyThen("HTTP/1.1 200 " + std::string(16400, 'K') + "\r\n\r\n",
                                                    Ending::Stall));
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server), kTooLong);
}

// A service that sends `head`, then `piece` again and again until the client
// stops reading, or only `pieces` times.
ScriptedServer::Script Flood(std::string head, std::string piece, std::size_t pieces = SIZE_MAX,
                             std::string tail = "") {
    return [head = std::move(head), piece = std::move(piece), pieces, tail = std::move(tail)](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        if (!peer.Send(head)) return;
        for (std::size_t i = 0; i < pieces; ++i) {
            if (!peer.Send(piece)) return;
        }
        peer.Send(tail);
        peer.Close();
    };
}

std::string Cookie(std::size_t i) { return "Set-Cookie: c" + std::to_string(i) + "=1\r\n"; }

struct HostileCase {
    const char* name;
    ScriptedServer::Script script;
    Outcome expected;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileServiceTest : public testing::TestWithParam<HostileCase> {};

// Each limit fails the fetch with its own message and lets go of the
// connection; just below the limit everything reads as usual.
TEST_P(HostileServiceTest, FailsAtItsLimitOrReadsBelowIt) {
    const HostileCase& c = GetParam();
    ScriptedServer server(c.script);
    TIdHTTP http;
    const Outcome outcome = Fetch(http, server);
    if (c.expected.errorClass.empty()) {
        EXPECT_TRUE(outcome.errorClass.empty()) << outcome;
        EXPECT_EQ(outcome.body.size(), c.expected.body.size());
        EXPECT_TRUE(outcome.body == c.expected.body);
        return;
    }
    EXPECT_EQ(outcome, c.expected);
    EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
}

constexpr std::size_t kMiB = 1024 * 1024;
const std::string kBodyTooLarge = "The address service sent a reply body larger than 16777216 bytes.";

INSTANTIATE_TEST_SUITE_P(
    Limits, HostileServiceTest,
    testing::Values(
        HostileCase{"BodyUntilTheCloseNeverEnds", Flood(kStatusLine + "\r\n", std::string(65536, 'b')),
                    TooLarge(kBodyTooLarge)},
        HostileCase{"BodyUntilTheCloseOfExactly16MiB", Flood(kStatusLine + "\r\n", std::string(kMiB, 'b'), 16),
                    Success(std::string(16 * kMiB, 'b'))},
        HostileCase{"ChunkedBodyNeverEnds",
                    Flood(kStatusLine + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + std::string(65536, 'c') + "\r\n"),
                    TooLarge(kBodyTooLarge)},
        HostileCase{"ChunkedBodyOfExactly16MiB",
                    Flood(kStatusLine + "Transfer-Encoding: chunked\r\n\r\n",
                          "100000\r\n" + std::string(kMiB, 'c') + "\r\n", 16, "0\r\n\r\n"),
                    Success(std::string(16 * kMiB, 'c'))},
        // A declared length fails nothing by itself; only bytes that arrive count.
        HostileCase{"DeclaredLengthOverTheLimitCutShortByTheClose",
                    ScriptedServer::ReplyThen(kStatusLine + "Content-Length: 20000000\r\n\r\n10.0.0.1\r\n!",
                                              Ending::Close),
                    Success("10.0.0.1\r\n!")},
        HostileCase{"DeclaredLengthOverTheLimitWithExactly16MiB",
                    Flood(kStatusLine + "Content-Length: 16777217\r\n\r\n", std::string(kMiB, 'd'), 16),
                    Success(std::string(16 * kMiB, 'd'))},
        HostileCase{"DeclaredLengthOverTheLimitWithOneByteMore",
                    Flood(kStatusLine + "Content-Length: 16777217\r\n\r\n", std::string(kMiB, 'd'), 16, "d"),
                    TooLarge(kBodyTooLarge)},
        HostileCase{"ChunkOverTheLimitCutShortByTheClose",
                    Flood(kStatusLine + "Transfer-Encoding: chunked\r\n\r\n1000001\r\n", std::string(kMiB, 'c'), 16),
                    kClosedGracefully},
        HostileCase{"ChunkOverTheLimitWithOneByteMore",
                    Flood(kStatusLine + "Transfer-Encoding: chunked\r\n\r\n1000001\r\n", std::string(kMiB, 'c'), 16,
                          "c\r\n0\r\n\r\n"),
                    TooLarge(kBodyTooLarge)},
        HostileCase{"HeaderBlockNeverEnds", Flood(kStatusLine, "X-Filler: y\r\n"),
                    TooLarge("The address service sent a reply head of more than 1000 lines.")},
        HostileCase{"HeaderBlockOf1000Lines", Flood(kStatusLine, "X-Filler: y\r\n", 999, "Content-Length: 2\r\n\r\nok"),
                    Success("ok")},
        HostileCase{"HeaderBlockOfLongLines", Flood(kStatusLine, "X-Filler: " + std::string(16000, 'y') + "\r\n"),
                    TooLarge("The address service sent a reply head larger than 1048576 bytes.")},
        // A full cookie store makes room instead of failing the reply.
        HostileCase{"MoreCookiesThanTheStoreHolds",
                    [] {
                        std::string head = kStatusLine;
                        for (std::size_t i = 0; i <= CookieStore::kMaxCookies; ++i) head += Cookie(i);
                        return ScriptedServer::ReplyThen(head + "Content-Length: 2\r\n\r\nok", Ending::Stall);
                    }(),
                    Success("ok")},
        HostileCase{"ThreeHundredCookies",
                    [] {
                        std::string head = kStatusLine;
                        for (std::size_t i = 0; i < CookieStore::kMaxCookies; ++i) head += Cookie(i);
                        return ScriptedServer::ReplyThen(head + "Content-Length: 2\r\n\r\nok", Ending::Stall);
                    }(),
                    Success("ok")}),
    [](const testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

struct ErrorBodyCase {
    const char* name;
    std::string reply;
    bool connectionKept;  // the next request goes on the same connection
};

// A failed reply's body is read and dropped, so that the next reply on the
// connection starts where it should, and the failure is the status line's.
// Within the body limit the connection is kept; past it the rest of the body
// is not read, and the connection, which still holds it, is dropped.
TEST(TransportFailureTest, ErrorBodiesFailWithTheStatusLineAndKeepTheConnectionWithinTheLimit) {
    const std::string notFound = "HTTP/1.1 404 Not Found\r\n";
    const auto chunks = [](int mebibytes) {
        std::string all;
        for (int i = 0; i < mebibytes; ++i) all += "100000\r\n" + std::string(kMiB, 'c') + "\r\n";
        return all + "0\r\n\r\n";
    };
    const ErrorBodyCase cases[] = {
        {"counted, within the limit", notFound + "Content-Length: 15728640\r\n\r\n" + std::string(15 * kMiB, 'e'),
         true},
        {"chunked, within the limit", notFound + "Transfer-Encoding: chunked\r\n\r\n" + chunks(15), true},
        {"until the close, within the limit", notFound + "\r\n" + std::string(15 * kMiB, 'e'), false},
        {"counted, past the limit", notFound + "Content-Length: 20971520\r\n\r\n" + std::string(20 * kMiB, 'e'),
         false},
        {"chunked, past the limit", notFound + "Transfer-Encoding: chunked\r\n\r\n" + chunks(17), false},
        {"until the close, past the limit", notFound + "\r\n" + std::string(17 * kMiB, 'e'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&c](ServerConnection& peer) {
            if (peer.ReadRequestHead().empty()) return;
            if (!peer.Send(c.reply)) return;
            if (!c.connectionKept) {
                peer.Close();
                return;
            }
            if (peer.ReadRequestHead().empty()) return;
            peer.Send(kReply);
            peer.WaitForClientClose();
        });
        TIdHTTP http;
        try {
            (void)http.Get(app::AddressPageUrl(server.HostAndPort()));
            ADD_FAILURE() << "no EIdHTTPProtocolException";
        } catch (const EIdHTTPProtocolException& e) {
            EXPECT_EQ(e.Message(), "HTTP/1.1 404 Not Found");
            EXPECT_EQ(e.ErrorCode(), 404);
        }
        EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).ReadTimeout(), 0);
        EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen(), c.connectionKept);
        if (c.connectionKept) {
            EXPECT_EQ(Fetch(http, server), Success("10.0.0.1"));
            EXPECT_EQ(server.Connections(), 1);
        }
    }
}

// A service whose error reply never ends: its status line is shown once the
// body limit has been read, and the connection is dropped then, so that the
// service stops being read. It gives up after far more than the limit, so
// that a client that reads on fails this test instead of hanging it.
TEST(TransportFailureTest, EndlessErrorBodyFailsWithTheStatusLineAfterTheLimit) {
    constexpr std::size_t kGivesUpAfter = 8 * TIdHTTP::kMaxBodyBytes;
    std::atomic<std::size_t> sent{0};
    ScriptedServer server([&sent](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        if (!peer.Send("HTTP/1.1 404 Not Found\r\n\r\n")) return;
        const std::string block(64 * 1024, 'e');
        while (sent < kGivesUpAfter && peer.Send(block)) sent += block.size();
        peer.Close();
    });
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server), (Outcome{"", "EIdHTTPProtocolException", "HTTP/1.1 404 Not Found"}));
    EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
    // What the service got out before it saw the close: the limit, a receive,
    // and what the two ends' socket buffers hold.
    EXPECT_LT(sent.load(), 2 * TIdHTTP::kMaxBodyBytes);
}

// A service that accepts and then sends nothing, or drips its reply a byte
// at a time, cannot hold the fetch: it ends with Read Timeout at the fetch's
// limits (made short here), the connection is given up, and the next fetch
// connects anew.
TEST(TransportFailureTest, ASilentOrDrippingServiceEndsWithReadTimeout) {
    using std::chrono::milliseconds;
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n127.0.0.1";
    const struct {
        const char* name;
        std::function<void(ServerConnection&)> misbehave;
        FetchLimits limits;
    } cases[] = {
        {"silent", [](ServerConnection& peer) { (void)peer.WaitForClientClose(); },
         {.silence = milliseconds(200), .reply = milliseconds(120000), .whole = {}}},
        {"silent in the body",
         [](ServerConnection& peer) {
             (void)peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n127.");
             (void)peer.WaitForClientClose();
         },
         {.silence = milliseconds(200), .reply = milliseconds(120000), .whole = {}}},
        {"dripping", [&ok](ServerConnection& peer) { peer.SendInPieces(ok, 1, milliseconds(20)); },
         {.silence = milliseconds(5000), .reply = milliseconds(200), .whole = {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> connections{0};
        ScriptedServer server([&](ServerConnection& peer) {
            if (peer.ReadRequestHead().empty()) return;
            if (connections++ == 0) {
                c.misbehave(peer);
                return;
            }
            (void)peer.Send(ok);
            (void)peer.WaitForClientClose();
        });
        TIdHTTP http;
        ForTesting::HttpProbe::SetLimits(http, c.limits);
        EXPECT_EQ(Fetch(http, server), (Outcome{"", "EIdReadTimeout", "Read Timeout"}));
        EXPECT_FALSE(ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
        EXPECT_EQ(ForTesting::HttpProbe::ConnectionOf(http).ReadTimeout(), 0);
        EXPECT_EQ(Fetch(http, server), (Outcome{"127.0.0.1", "", ""}));
        EXPECT_EQ(server.Connections(), 2);
    }
}

TEST(TransportFailureTest, LargeErrorBodyThatStopsArrivingTimesOut) {
    ScriptedServer server(ScriptedServer::ReplyThen(
        "HTTP/1.1 500 Oops\r\nContent-Length: 20971520\r\n\r\n" + std::string(kMiB, 'e'), Ending::Stall));
    TIdHTTP http;
    EXPECT_EQ(Fetch(http, server), (Outcome{"", "EIdReadTimeout", "Read Timeout"}));
    EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).ReadTimeout(), 0);
}

TEST(TransportFailureTest, ErrorReplyCutShortAfterAHeaderLineFindsNoConnection) {
    // The close ends the head early and the connection is closed; reading the
    // failed reply's body then has no socket to read from.
    const std::pair<const char*, Outcome> cases[] = {
        {"Content-Length: 5\r\n", {"", "EIdNotConnected", "Not Connected"}},
        {"Server: x\r\n", {"", "EIdNotConnected", "Not Connected"}},
        {"Transfer-Encoding: chunked\r\n", {"", "EIdNotConnected", "Not Connected"}},
        {"Content-Length: 0\r\n", {"", "EIdHTTPProtocolException", "HTTP/1.1 404 Not Found"}},
    };
    for (const auto& [header, expected] : cases) {
        SCOPED_TRACE(header);
        ScriptedServer server(ScriptedServer::ReplyThen(std::string("HTTP/1.1 404 Not Found\r\n") + header,
                                                        Ending::Close));
        TIdHTTP http;
        EXPECT_EQ(Fetch(http, server), expected);
    }
}

}  // namespace
}  // namespace tovrin::net
