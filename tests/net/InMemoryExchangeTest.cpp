// Whole fetches and the bare connection over the in-memory peer, for what
// loopback sockets cannot make happen on cue: exactly where a reply is cut
// into receives, a stall measured on a simulated clock, a reset or an abort
// in the middle of a body, a close or bytes waiting on a kept connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/Connection.h"
#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "tests/support/ScriptedPeer.h"
#include "base/Exception.h"
#include "tests/support/FetchOutcome.h"

namespace tovrin::net {
namespace {

using std::chrono::milliseconds;
using test::Outcome;
using test::PeerScript;
using test::ScriptedPeer;

constexpr const char* kService = "127.0.0.1";
constexpr const char* kRequest =
    "GET /ip.php3 HTTP/1.1\r\nContent-Type: text/html\r\nHost: 127.0.0.1\r\nAccept: text/html, */*\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";

// Bytes that differ from one offset to the next, so that a byte out of place shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

std::string CountedHead(const char* status, std::size_t length) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

std::string Ok(const std::string& body) { return CountedHead("200 OK", body.size()) + body; }

Outcome Fetch(TIdHTTP& http) { return test::Fetch(http, kService); }

Outcome Success(std::string body) { return {std::move(body), "", ""}; }

// For bodies too large to print: a success with exactly `expected`, reported by size.
void ExpectLargeSuccess(const Outcome& outcome, const std::string& expected) {
    EXPECT_EQ(outcome.errorClass, "") << outcome.message;
    EXPECT_EQ(outcome.body.size(), expected.size());
    EXPECT_TRUE(outcome.body == expected) << "the body's bytes differ";
}

std::string Repeat(std::string_view text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// A body of 70000 bytes, more than two receives' worth, cut into deliveries
// around the receive size. A counted body is taken in chunks of 32768 bytes,
// each kept only once it is complete: a close inside a chunk leaves the body
// with the bytes that came with the head plus the complete chunks.
TEST(InMemoryExchangeTest, CountedBodyIsTakenInWholeChunksOfTheReceiveSize) {
    const std::size_t size = 70000;
    const std::string body = Pattern(size);
    const std::string head = CountedHead("200 OK", size);
    const std::size_t withHead = Connection::kReceiveSize - head.size();  // body bytes the first receive takes
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts;  // delivery sizes of the whole reply; the rest goes last
        bool closeEarly;                // the peer closes after 40000 body bytes
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"one delivery", {}, false, size},
        {"head alone, then the receive size less one, one byte, the rest", {head.size(), 32767, 1}, false, size},
        {"head alone, then the receive size plus one, the rest", {head.size(), 32769}, false, size},
        {"a byte at a time around the first receive's end", {32767, 1, 1, 1}, false, size},
        {"head alone, close inside the second chunk", {head.size()}, true, Connection::kReceiveSize},
        {"head with the start of the body, close inside the next chunk", {}, true, withHead},
        {"chunk completed by two deliveries, close inside the next", {head.size(), 32767, 1}, true,
         Connection::kReceiveSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = c.closeEarly ? head + body.substr(0, 40000) : head + body;
        PeerScript script;
        script.AwaitRequest();
        std::size_t at = 0;
        for (const std::size_t cut : c.cuts) {
            script.Deliver(std::string_view(reply).substr(at, cut));
            at += cut;
        }
        script.Deliver(std::string_view(reply).substr(at));
        if (c.closeEarly) script.Close();
        ScriptedPeer peer({script});
        TIdHTTP http(peer.Factory());
        ExpectLargeSuccess(Fetch(http), body.substr(0, c.expected));
        EXPECT_EQ(peer.Sent(), kRequest);
    }
}

TEST(InMemoryExchangeTest, ChunkedAndUntilCloseBodiesSurviveAnyCutAcrossTheReceiveSize) {
    const std::string body = Pattern(50000);
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" "9c40\r\n" + body.substr(0, 40000) +
                                "\r\n2710\r\n" + body.substr(40000) + "\r\n0\r\n\r\n";
    const std::string untilClose = "HTTP/1.1 200 OK\r\n\r\n" + body;
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{32767}, std::size_t{32768}, std::size_t{32769}}) {
        for (const std::string* reply : {&chunked, &untilClose}) {
            SCOPED_TRACE(std::to_string(piece) + (reply == &chunked ? " chunked" : " until close"));
            PeerScript script;
            script.AwaitRequest();
            for (std::size_t at = 0; at < reply->size(); at += piece) script.Deliver(reply->substr(at, piece));
            script.Close();
            ScriptedPeer peer({script});
            TIdHTTP http(peer.Factory());
            ExpectLargeSuccess(Fetch(http), body);
        }
    }
}

// A failed reply's body is read with a 2000 ms limit on each wait for data;
// the clock is simulated, so a stall of any length costs no time.
TEST(InMemoryExchangeTest, ErrorBodyWaitsEndAfterTwoSecondsOnTheClock) {
    const std::string notFound = "HTTP/1.1 404 Not Found";
    const Outcome timedOut{"", "EIdReadTimeout", "Read Timeout"};
    const Outcome failed{"", "EIdHTTPProtocolException", notFound};
    struct Case {
        const char* name;
        PeerScript script;
        Outcome expected;
        long clock;  // milliseconds on the peer's clock afterwards
    };
    const std::vector<Case> cases = {
        {"no length, the service keeps the connection open",
         PeerScript().AwaitRequest().Deliver(notFound + "\r\n\r\nsome").Stall(3600000), timedOut, 2000},
        {"counted body, stalls past the limit",
         PeerScript().AwaitRequest().Deliver(notFound + "\r\nContent-Length: 10\r\n\r\nfour").Stall(2001).Deliver("sixsix"),
         timedOut, 2000},
        {"counted body, stalls just under the limit",
         PeerScript().AwaitRequest().Deliver(notFound + "\r\nContent-Length: 10\r\n\r\nfour").Stall(1999).Deliver("sixsix"),
         failed, 1999},
        {"the limit holds for each wait, not for the whole body",
         PeerScript()
             .AwaitRequest()
             .Deliver(notFound + "\r\nContent-Length: 9\r\n\r\n")
             .Stall(1500).Deliver("abc").Stall(1500).Deliver("def").Stall(1500).Deliver("ghi"),
         failed, 4500},
        {"chunked body, stalls past the limit between chunks",
         PeerScript()
             .AwaitRequest()
             .Deliver(notFound + "\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n")
             .Stall(5000).Deliver("0\r\n\r\n"),
         timedOut, 2000},
        {"a successful reply's body waits longer",
         PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\n\r\n").Stall(29000).Deliver("late").Close(),
         Success("late"), 29000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script});
        TIdHTTP http(peer.Factory());
        EXPECT_EQ(Fetch(http), c.expected);
        EXPECT_EQ(peer.Now(), milliseconds(c.clock));
        EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).ReadTimeout(), 0) << "the limit is put back";
        EXPECT_EQ(peer.EndlessWaits(), 0);
    }
}

// A failed reply's body is drained for the next reply's sake, but no longer
// than TIdHTTP::kErrorBodyDrainMs on the clock and no further than
// TIdHTTP::kMaxBodyBytes: a service that drips its body, or sends more than
// that, has its status line shown then, and the connection, which still holds
// the rest of that body, is dropped.
TEST(InMemoryExchangeTest, ErrorBodyDrainEndsAtItsTimeOrSizeLimitWithTheStatusLine) {
    const std::string notFound = "HTTP/1.1 404 Not Found";
    const auto dripping = [&notFound](const std::string& head, const std::string& drop) {
        PeerScript script;
        script.AwaitRequest().Deliver(notFound + "\r\n" + head + "\r\n");
        for (int i = 0; i < 200; ++i) script.Deliver(drop).Stall(1500);
        return script.Close();
    };
    const std::string mebibyte(1024 * 1024, 'e');
    // More than the limit, then a silence that a client reading on would wait out into "Read Timeout".
    const auto flooding = [&](const std::string& head, const std::string& piece) {
        PeerScript script;
        script.AwaitRequest().Deliver(notFound + "\r\n" + head + "\r\n");
        for (std::size_t sent = 0; sent <= TIdHTTP::kMaxBodyBytes; sent += piece.size()) script.Deliver(piece);
        return script.Stall(3600000).Close();
    };
    struct Case {
        const char* name;
        PeerScript script;
        long clock;  // milliseconds on the peer's clock afterwards
    };
    const std::vector<Case> cases = {
        {"counted, one byte every 1.5 s", dripping("Content-Length: 1000\r\n", "x"), TIdHTTP::kErrorBodyDrainMs},
        {"until the close, one byte every 1.5 s", dripping("", "x"), TIdHTTP::kErrorBodyDrainMs},
        {"chunked, a chunk of one byte every 1.5 s", dripping("Transfer-Encoding: chunked\r\n", "1\r\nx\r\n"),
         TIdHTTP::kErrorBodyDrainMs},
        {"counted, 1 GiB declared", flooding("Content-Length: 1073741824\r\n", mebibyte), 0},
        {"until the close, more than the limit", flooding("", mebibyte), 0},
        {"chunked, more than the limit", flooding("Transfer-Encoding: chunked\r\n", "100000\r\n" + mebibyte + "\r\n"),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script});
        TIdHTTP http(peer.Factory());
        EXPECT_EQ(Fetch(http), (Outcome{"", "EIdHTTPProtocolException", notFound}));
        EXPECT_EQ(peer.Now(), milliseconds(c.clock));
        EXPECT_TRUE(peer.ClosedByClient(0)) << "the rest of the body is left unread";
        EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
        EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).ReadTimeout(), 0) << "the limit is put back";
        EXPECT_EQ(peer.EndlessWaits(), 0);
    }
}

// What a kept connection holds when the next fetch starts is the start of its reply.
TEST(InMemoryExchangeTest, BytesLeftOnAKeptConnectionStartTheNextReply) {
    struct Case {
        const char* name;
        PeerScript script;
    };
    const std::vector<Case> cases = {
        {"received with the first reply", PeerScript().AwaitRequest().Deliver(Ok("one") + Ok("two"))},
        {"arrived after it, taken by the look before reuse",
         PeerScript().AwaitRequest().Deliver(Ok("one")).Deliver(Ok("two"))},
        {"half received with the first reply, half after it",
         PeerScript().AwaitRequest().Deliver(Ok("one") + "HTTP/1.1 200 OK\r\nCon").Deliver("tent-Length: 3\r\n\r\ntwo")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script});
        TIdHTTP http(peer.Factory());
        EXPECT_EQ(Fetch(http), Success("one"));
        EXPECT_EQ(Fetch(http), Success("two"));
        EXPECT_EQ(peer.Connections(), 1);
        EXPECT_EQ(peer.Sent(0), Repeat(kRequest, 2)) << "the second request still goes out";
    }
}

// A reset while a body is read fails the fetch with its socket error and
// leaves the socket open; the next fetch's look finds it closed and opens a
// new connection without a message.
TEST(InMemoryExchangeTest, ResetInTheMiddleOfABodyFailsThatFetchOnly) {
    const Outcome reset{"", "EIdSocketError", "Socket Error # 10054\r\nConnection reset by peer."};
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"counted", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\nhalf"},
        {"until close", "HTTP/1.1 200 OK\r\n\r\nhalf"},
        {"counted, of a failed reply", "HTTP/1.1 500 Oops\r\nContent-Length: 100\r\n\r\nhalf"},
    };
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        ScriptedPeer peer({PeerScript().AwaitRequest().Deliver(start).Reset(), PeerScript::Replies({Ok("next")})});
        TIdHTTP http(peer.Factory());
        EXPECT_EQ(Fetch(http), reset);
        EXPECT_TRUE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
        EXPECT_EQ(Fetch(http), Success("next"));
        EXPECT_EQ(peer.Connections(), 2);
        EXPECT_EQ(peer.Sent(0), kRequest);
        EXPECT_TRUE(peer.ClosedByClient(0));
    }
}

// Receive errors after which the socket is of no use drop it; with bytes of an
// unfinished line waiting they count as the peer's close, any other error
// fails the read and leaves the socket open.
TEST(InMemoryExchangeTest, ReceiveErrorsInTheHeadDropTheSocketOrKeepItByNumber) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    struct Case {
        const char* name;
        std::string before;  // delivered before the error
        int number;
        Outcome expected;
        bool openAfter;
    };
    const std::vector<Case> cases = {
        {"abort with nothing waiting", status, 10053,
         {"", "EIdSocketError", "Socket Error # 10053\r\nSoftware caused connection abort."}, false},
        {"shutdown with nothing waiting", status, 10058,
         {"", "EIdSocketError", "Socket Error # 10058\r\nCannot send or receive after socket is closed."}, false},
        {"abort inside a header line", status + "Content-Len", 10053, {"", "EIdException", "Undefined situation"},
         false},
        {"shutdown inside a header line", status + "Content-Len", 10058, {"", "EIdException", "Undefined situation"},
         false},
        {"timed out", status, 10060, {"", "EIdSocketError", "Socket Error # 10060\r\nConnection timed out."}, true},
        {"an unknown number", status + "Content-Len", 12345, {"", "EIdSocketError", "Socket Error # 12345\r\n"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({PeerScript().AwaitRequest().Deliver(c.before).FailReceive(c.number).Close()});
        TIdHTTP http(peer.Factory());
        EXPECT_EQ(Fetch(http), c.expected);
        EXPECT_EQ(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen(), c.openAfter);
    }
}

// The look before reusing a kept connection, for each thing it can find there.
TEST(InMemoryExchangeTest, LookBeforeReuseActsOnWhatTheKeptConnectionHolds) {
    struct Case {
        const char* name;
        std::vector<PeerScript> scripts;
        Outcome second;
        int connections;
        std::string sentOnFirst;
        long clock;
    };
    const std::vector<Case> cases = {
        {"nothing: reused at the cost of one millisecond on the clock",
         {PeerScript::Replies({Ok("one"), Ok("two")})}, Success("two"), 1, Repeat(kRequest, 2), 1},
        {"the peer's close: a new connection, no message",
         {PeerScript().AwaitRequest().Deliver(Ok("one")).Close(), PeerScript::Replies({Ok("two")})}, Success("two"), 2,
         kRequest, 0},
        {"a reset: the fetch fails before anything is sent",
         {PeerScript().AwaitRequest().Deliver(Ok("one")).Reset()},
         {"", "EIdSocketError", "Socket Error # 10054\r\nConnection reset by peer."}, 1, kRequest, 0},
        {"a close refused on reconnecting: the connect's failure",
         {PeerScript().AwaitRequest().Deliver(Ok("one")).Close(), PeerScript().Refuse()},
         {"", "EIdSocketError", "Socket Error # 10061\r\nConnection refused."}, 2, kRequest, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.scripts);
        TIdHTTP http(peer.Factory());
        ASSERT_EQ(Fetch(http), Success("one"));
        ASSERT_TRUE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen()) << "the close is not seen before the look";
        EXPECT_EQ(Fetch(http), c.second);
        EXPECT_EQ(peer.Connections(), c.connections);
        EXPECT_EQ(peer.Sent(0), c.sentOnFirst);
        EXPECT_EQ(peer.Now(), milliseconds(c.clock));
    }
}

TEST(InMemoryExchangeTest, TerminationRequestDuringAWaitEndsTheFetchQuietlyAndClosesTheConnection) {
    ScriptedPeer peer({PeerScript().AwaitRequest().Deliver("HTTP/1.1 200 OK\r\n").Terminate().Deliver("\r\nlate")});
    TIdHTTP http(peer.Factory());
    EXPECT_EQ(Fetch(http), (Outcome{"", "EAbort", "Operation aborted"}));
    EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
    EXPECT_TRUE(peer.ClosedByClient(0));
}

// A wait without a limit on a peer with nothing more to say would last for
// ever; the in-memory peer ends it as its close and counts it. Only a bare
// connection waits so: the client always bounds its waits.
TEST(InMemoryExchangeTest, EndlessWaitEndsAsThePeersCloseAndIsCounted) {
    ScriptedPeer peer({PeerScript().Deliver("until close")});
    net::Connection connection(peer.Factory());
    connection.OpenConnection("127.0.0.1", 80);
    std::string body;
    connection.ReceiveToStreamUntilClose(body, 100);
    EXPECT_EQ(body, "until close");
    EXPECT_EQ(peer.EndlessWaits(), 1);
    EXPECT_EQ(peer.Now(), milliseconds(0));
}

// A transport that passes everything on to the scripted peer's and notes
// where each receive put its bytes.
class ReceiveRecorder final : public platform::Transport {
public:
    struct Landing {
        const char* at;
        std::size_t count;
    };

    explicit ReceiveRecorder(std::unique_ptr<platform::Transport> inner) : inner_(std::move(inner)) {}
    static platform::TransportFactory Around(ScriptedPeer& peer, std::vector<Landing>& log) {
        return [&peer, &log] {
            auto recorder = std::make_unique<ReceiveRecorder>(peer.Factory()());
            recorder->log_ = &log;
            return recorder;
        };
    }

    int Create(platform::AddressFamily family) noexcept override { return inner_->Create(family); }
    int BindAnyAddress() noexcept override { return inner_->BindAnyAddress(); }
    int Connect(const platform::IpAddress& address, std::uint16_t port, int timeoutMs) noexcept override {
        return inner_->Connect(address, port, timeoutMs);
    }
    int ReadBackAddresses() noexcept override { return inner_->ReadBackAddresses(); }
    platform::Readiness WaitReadable(int timeoutMs, int& error) noexcept override {
        return inner_->WaitReadable(timeoutMs, error);
    }
    platform::IoResult Receive(char* buffer, std::size_t size) noexcept override {
        const platform::IoResult result = inner_->Receive(buffer, size);
        if (result.count > 0) log_->push_back({buffer, result.count});
        return result;
    }
    platform::IoResult Send(const char* data, std::size_t size) noexcept override { return inner_->Send(data, size); }
    void Close() noexcept override { inner_->Close(); }
    int CloseAfterError(int lastError) noexcept override { return inner_->CloseAfterError(lastError); }
    const std::string& LocalAddress() const noexcept override { return inner_->LocalAddress(); }
    std::uint16_t LocalPort() const noexcept override { return inner_->LocalPort(); }
    const std::string& PeerAddress() const noexcept override { return inner_->PeerAddress(); }
    std::uint16_t PeerPort() const noexcept override { return inner_->PeerPort(); }

private:
    std::unique_ptr<platform::Transport> inner_;
    std::vector<Landing>* log_ = nullptr;
};

bool Inside(const ReceiveRecorder::Landing& receive, const std::string& text) {
    return receive.at >= text.data() && receive.at + receive.count <= text.data() + text.size();
}

// A body's bytes that were not buffered with the head are received straight
// into the stream that keeps them: no receive area, no second copy, and,
// with room reserved, no regrowth of the stream while it fills.
TEST(InMemoryConnectionTest, BodyBytesAreReceivedStraightIntoTheStream) {
    const std::string body = Pattern(100000);
    const std::size_t early = 1000;  // body bytes that arrive with the head line, buffered
    struct Case {
        const char* name;
        bool untilClose;
    };
    for (const Case c : {Case{"counted", false}, Case{"until the close", true}}) {
        SCOPED_TRACE(c.name);
        PeerScript script;
        script.Deliver("head\n" + body.substr(0, early));
        for (std::size_t at = early; at < body.size(); at += 7000) script.Deliver(body.substr(at, 7000));
        script.Close();
        ScriptedPeer peer({script});
        std::vector<ReceiveRecorder::Landing> receives;
        Connection connection(ReceiveRecorder::Around(peer, receives));
        connection.OpenConnection(kService, 80);
        ASSERT_EQ(connection.ReceiveLine(), "head");
        std::string stream = "kept";
        stream.reserve(stream.size() + body.size() + 1);
        const char* storage = stream.data();
        if (c.untilClose) {
            connection.ReceiveToStreamUntilClose(stream, body.size() + 4);
        } else {
            connection.ReceiveToStream(stream, body.size());
        }
        EXPECT_TRUE(stream == "kept" + body) << "the stream's bytes differ";
        EXPECT_EQ(stream.data(), storage) << "the stream grew although its room sufficed";
        ASSERT_GT(receives.size(), 1u);
        for (std::size_t i = 1; i < receives.size(); ++i) {
            EXPECT_TRUE(Inside(receives[i], stream)) << "receive " << i << " went elsewhere";
        }
    }
}

// So the body that Get returns is the string its bytes were received into.
TEST(InMemoryExchangeTest, CountedBodyArrivesInTheStringGetReturns) {
    const std::string body = Pattern(200000);
    PeerScript script;
    script.AwaitRequest().Deliver(CountedHead("200 OK", body.size()));
    for (std::size_t at = 0; at < body.size(); at += 50000) script.Deliver(body.substr(at, 50000));
    ScriptedPeer peer({script});
    std::vector<ReceiveRecorder::Landing> receives;
    TIdHTTP http(ReceiveRecorder::Around(peer, receives));
    const std::string got = http.Get("http://127.0.0.1/ip.php3");
    EXPECT_TRUE(got == body) << "the body's bytes differ";
    ASSERT_GT(receives.size(), 1u);
    for (std::size_t i = 1; i < receives.size(); ++i) {
        EXPECT_TRUE(Inside(receives[i], got)) << "receive " << i << " went elsewhere";
    }
}

// A counted read that ends inside a chunk delivers none of that chunk: its
// bytes stay buffered for whatever reads next, however the read ended.
TEST(InMemoryConnectionTest, UnfinishedChunkStaysBufferedWhateverEndsTheRead) {
    const std::string sent = Pattern(32768 + 100);  // one whole chunk and 100 bytes of the next
    struct Case {
        const char* name;
        PeerScript after;  // what ends the read
        const char* failure;
        bool openAfter;
    };
    const std::vector<Case> cases = {
        {"the peer's close", PeerScript().Close(), "EIdConnClosedGracefully", false},
        {"an abort, counted as the close", PeerScript().FailReceive(10053), "EIdConnClosedGracefully", false},
        {"a receive error that keeps the socket", PeerScript().FailReceive(10060), "EIdSocketError", true},
        {"a wait past its limit", PeerScript().Stall(1000), "EIdReadTimeout", true},
        {"a termination request", PeerScript().Terminate(), "EAbort", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerScript script;
        script.Deliver("head\n").Deliver(sent.substr(0, 32768));
        script.Deliver(sent.substr(32768, 60)).Deliver(sent.substr(32828));
        for (const auto& step : c.after.Steps()) {
            switch (step.kind) {
                case PeerScript::Kind::Close: script.Close(); break;
                case PeerScript::Kind::FailReceive: script.FailReceive(step.number); break;
                case PeerScript::Kind::Stall: script.Stall(step.number); break;
                case PeerScript::Kind::Terminate: script.Terminate(); break;
                default: break;
            }
        }
        ScriptedPeer peer({script});
        Connection connection(peer.Factory());
        connection.SetReadTimeout(100);
        connection.OpenConnection(kService, 80);
        ASSERT_EQ(connection.ReceiveLine(), "head");
        std::string stream;
        std::string failure;
        try {
            connection.ReceiveToStream(stream, 70000);
        } catch (const Exception& e) {
            failure = e.ClassName();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(connection.IsOpen(), c.openAfter);
        EXPECT_TRUE(stream == sent.substr(0, 32768)) << "only the whole chunk is delivered";
        EXPECT_EQ(connection.BufferedBytes(), 100u);
        std::string rest;
        connection.ReceiveToStream(rest, 100);
        EXPECT_TRUE(rest == sent.substr(32768)) << "the unfinished chunk's bytes, in order";
    }
}

// The connection's three states, each reached as a fetch reaches it, and what
// a read, a send and another opening make of each.
TEST(InMemoryConnectionTest, EachStateAnswersReadsSendsAndOpeningsItsOwnWay) {
    enum class Reach { Nothing, Opened, OpenedThenClosed, Refused, PeerCloseSeen, AbortSeen };
    struct Case {
        const char* name;
        Reach reach;
        bool open;
        const char* readFailure;  // a line read needing the socket
        const char* sendFailure;
        const char* openFailure;  // opening again
    };
    const char* notConnected = "EIdNotConnected";
    const char* closed = "EIdConnClosedGracefully";
    const std::vector<Case> cases = {
        {"Closed, never opened", Reach::Nothing, false, notConnected, notConnected, ""},
        {"Closed by CloseConnection", Reach::OpenedThenClosed, false, notConnected, notConnected, ""},
        {"Open", Reach::Opened, true, "EIdReadTimeout", "", "EIdAlreadyConnected"},
        {"Dropped by a refused connect", Reach::Refused, false, closed, closed, ""},
        {"Dropped by the peer's close", Reach::PeerCloseSeen, false, closed, closed, ""},
        {"Dropped by an abort", Reach::AbortSeen, false, closed, closed, ""},
    };
    auto failureOf = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const Exception& e) {
            return e.ClassName();
        }
        return "";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerScript first;
        if (c.reach == Reach::Refused) first.Refuse();
        if (c.reach == Reach::PeerCloseSeen) first.Deliver("line\n").Close();
        if (c.reach == Reach::AbortSeen) first.FailReceive(10053);
        ScriptedPeer peer({first, PeerScript(), PeerScript()});
        Connection connection(peer.Factory());
        connection.SetReadTimeout(10);
        if (c.reach != Reach::Nothing) (void)failureOf([&] { connection.OpenConnection(kService, 80); });
        if (c.reach == Reach::OpenedThenClosed) connection.CloseConnection();
        if (c.reach == Reach::PeerCloseSeen) {
            EXPECT_EQ(connection.ReceiveLine(), "line");
            EXPECT_EQ(failureOf([&] { (void)connection.ReceiveLine(); }), closed);
        }
        if (c.reach == Reach::AbortSeen) {
            EXPECT_EQ(failureOf([&] { (void)connection.ReceiveLine(); }), "EIdSocketError");
        }

        EXPECT_EQ(connection.IsOpen(), c.open);
        EXPECT_EQ(failureOf([&] { (void)connection.ReceiveLine(); }), c.readFailure);
        EXPECT_EQ(failureOf([&] {
                      connection.BeginSendBatch();
                      connection.SendLine("GET");
                      connection.EndSendBatch();
                  }),
                  c.sendFailure);
        EXPECT_EQ(failureOf([&] { connection.OpenConnection(kService, 80); }), c.openFailure);
        EXPECT_TRUE(connection.IsOpen()) << "every state but Open can be opened again";
    }
}

}  // namespace
}  // namespace tovrin::net
