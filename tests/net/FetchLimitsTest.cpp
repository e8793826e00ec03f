// No service holds a fetch for ever: a wait for data ends after 30 s without
// any, a reply ends 120 s after its request, and a fetch with a whole-fetch
// limit ends there, its connect and handshake included. The in-memory peer's
// clock is simulated, so the real limits cost no time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/FetchOutcome.h"

namespace tovrin::net {
namespace {

using std::chrono::milliseconds;
using test::Outcome;
using test::PeerScript;
using test::ScriptedPeer;

constexpr const char* kService = "127.0.0.1";
const Outcome kTimedOut{"", "EIdReadTimeout", "Read Timeout"};

// A byte every `pause` ms, each wait shorter than the silence limit.
PeerScript Drip(PeerScript script, const std::string& bytes, int pause) {
    for (const char c : bytes) script.Stall(pause).Deliver(std::string(1, c));
    return script;
}

TEST(FetchLimitsTest, TheDefaultsAreThirtySecondsOfSilenceAndTwoMinutesForAReply) {
    const TIdHTTP http;
    EXPECT_EQ(ForTesting::HttpProbe::LimitsOf(http).silence, milliseconds(30000));
    EXPECT_EQ(ForTesting::HttpProbe::LimitsOf(http).reply, milliseconds(120000));
    EXPECT_FALSE(ForTesting::HttpProbe::LimitsOf(http).whole);
}

// Each case ends in Read Timeout at its limit, the connection given up; the
// next fetch connects anew and gets its address.
TEST(FetchLimitsTest, ASilentOrDrippingServiceEndsTheFetchWithReadTimeout) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.2.3.4";
    const struct {
        const char* name;
        PeerScript script;
        long clock;  // on the peer's clock when the fetch ends
    } cases[] = {
        {"silent after the request", PeerScript().AwaitRequest().Stall(3600000), 30000},
        {"silent for good after the request", PeerScript().AwaitRequest(), 30000},
        {"silent in the head", PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\n").Stall(3600000), 30000},
        {"silent in a counted body",
         PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n1.2.").Stall(3600000), 30000},
        {"silent in a body read until the close",
         PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\n\r\n1.2.").Stall(3600000), 30000},
        {"a long silence after a short one",
         PeerScript().AwaitRequest().Stall(29000).Deliver("HTTP/1.1 200 OK\r\n").Stall(31000), 59000},
        {"a head dripping a byte at a time", Drip(PeerScript().AwaitRequest(), ok, 29000), 120000},
        {"a body dripping a byte at a time",
         Drip(PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n"), "1.2.3.4", 20000),
         120000},
        {"a chunked body dripping",
         Drip(PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"),
              "7\r\n1.2.3.4\r\n0\r\n\r\n", 10000),
         120000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script, PeerScript::Replies({ok})});
        TIdHTTP http(peer.Factory());
        EXPECT_EQ(test::Fetch(http, kService), kTimedOut);
        EXPECT_EQ(peer.Now(), milliseconds(c.clock));
        EXPECT_TRUE(peer.ClosedByClient(0)) << "the rest of the reply would be read as the next one";
        EXPECT_EQ(ForTesting::HttpProbe::ConnectionOf(http).ReadTimeout(), 0);
        EXPECT_EQ(test::Fetch(http, kService), (Outcome{"1.2.3.4", "", ""}));
        EXPECT_EQ(peer.Connections(), 2);
        EXPECT_EQ(peer.EndlessWaits(), 0);
    }
}

TEST(FetchLimitsTest, AReplyInTimeIsTakenHoweverSlowly) {
    const struct {
        const char* name;
        PeerScript script;
    } cases[] = {
        {"just under the silence limit",
         PeerScript().AwaitRequest().Stall(29999).Deliver("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.2.3.4")},
        {"dripping, done just before the reply limit",
         Drip(PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n"), "1.2.3.4", 17142)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script});
        TIdHTTP http(peer.Factory());
        EXPECT_EQ(test::Fetch(http, kService), (Outcome{"1.2.3.4", "", ""}));
        EXPECT_LT(peer.Now(), milliseconds(120000));
    }
}

// The reply's limit counts from its request: a kept connection's second fetch has its own.
TEST(FetchLimitsTest, EachReplyHasItsOwnTwoMinutes) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n";
    ScriptedPeer peer({Drip(Drip(PeerScript().AwaitRequest().Deliver(head), "1.2.3.4", 15000).AwaitRequest().Deliver(head),
                            "1.2.3.5", 15000)});
    TIdHTTP http(peer.Factory());
    EXPECT_EQ(test::Fetch(http, kService), (Outcome{"1.2.3.4", "", ""}));
    EXPECT_EQ(test::Fetch(http, kService), (Outcome{"1.2.3.5", "", ""}));
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_GT(peer.Now(), milliseconds(120000)) << "longer than one reply may take, in all";
}

// A failed reply's body keeps its own shorter limits; the reply's limit
// still holds for its head.
TEST(FetchLimitsTest, AFailedReplyStillEndsByItsOwnLimits) {
    ScriptedPeer peer({PeerScript().AwaitRequest().Deliver("HTTP/1.1 404 Not Found\r\n\r\nsome").Stall(3600000)});
    TIdHTTP http(peer.Factory());
    EXPECT_EQ(test::Fetch(http, kService), kTimedOut);
    EXPECT_EQ(peer.Now(), milliseconds(2000));
}

TEST(FetchLimitsTest, AWholeFetchLimitEndsTheFetchWhereverItIs) {
    const FetchLimits limits{.whole = milliseconds(3000)};
    const struct {
        const char* name;
        PeerScript script;
    } cases[] = {
        {"silent", PeerScript().AwaitRequest().Stall(3600000)},
        {"dripping", Drip(PeerScript().AwaitRequest(), "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.2.3.4", 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script, PeerScript::Replies({"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.2.3.5"})});
        TIdHTTP http(peer.Factory(), platform::AddressFamily::IPv4, limits);
        EXPECT_EQ(test::Fetch(http, kService), kTimedOut);
        EXPECT_EQ(peer.Now(), milliseconds(3000));
        EXPECT_EQ(test::Fetch(http, kService), (Outcome{"1.2.3.5", "", ""})) << "the next fetch has its own";
    }
}

}  // namespace
}  // namespace tovrin::net

namespace tovrin::net {
namespace {

// A body limit of the fetch's own fails a body at its first byte past it,
// however the body is framed, and never raises the client's own limit.
TEST(FetchLimitsTest, ABodyLimitFailsABodyAtItsFirstBytePastIt) {
    const auto counted = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const auto chunked = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n" + body.substr(0, 6) + "\r\n" +
               std::to_string(body.size() - 6) + "\r\n" + body.substr(6) + "\r\n0\r\n\r\n";
    };
    const auto untilClose = [](const std::string& body) { return "HTTP/1.1 200 OK\r\n\r\n" + body; };
    const Outcome tooLarge{"", "EIdReplyTooLarge", "The address service sent a reply body larger than 10 bytes."};
    const struct {
        const char* name;
        std::string reply;
        Outcome outcome;
    } cases[] = {
        {"counted, at the limit", counted("0123456789"), {"0123456789", "", ""}},
        {"counted, past it", counted("0123456789A"), tooLarge},
        {"chunked, at the limit", chunked("0123456789"), {"0123456789", "", ""}},
        {"chunked, past it", chunked("0123456789A"), tooLarge},
        {"until the close, at the limit", untilClose("0123456789"), {"0123456789", "", ""}},
        {"until the close, past it", untilClose("0123456789A"), tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({PeerScript().AwaitRequest().Deliver(c.reply).Close()});
        TIdHTTP http(peer.Factory(), platform::AddressFamily::IPv4, FetchLimits{.body = 10});
        EXPECT_EQ(test::Fetch(http, kService), c.outcome);
    }
    ScriptedPeer peer(
        {PeerScript().AwaitRequest().Deliver(counted(std::string(TIdHTTP::kMaxBodyBytes + 1, 'x'))).Close()});
    TIdHTTP http(peer.Factory(), platform::AddressFamily::IPv4, FetchLimits{.body = 2 * TIdHTTP::kMaxBodyBytes});
    EXPECT_EQ(test::Fetch(http, kService),
              (Outcome{"", "EIdReplyTooLarge",
                       "The address service sent a reply body larger than " +
                           std::to_string(TIdHTTP::kMaxBodyBytes) + " bytes."}));
}

}  // namespace
}  // namespace tovrin::net
