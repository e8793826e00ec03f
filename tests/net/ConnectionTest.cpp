// The connection beneath the HTTP client, driven directly against scripted
// loopback peers: opening, the receive buffer and the peer's close, line and
// counted reads, the look before reuse, and what each failure leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "net/BodyRoom.h"
#include "net/Connection.h"
#include "net/IdExceptions.h"
#include "base/Exception.h"
#include "tests/support/ClientSocket.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ScriptDone.h"

namespace tovrin::net {
namespace {

using test::AwaitOnClientSocket;
using test::AwaitUnreadBytes;
using test::Ending;
using test::PeerDid;
using test::ScriptedServer;
using test::ServerConnection;

// Compared in full together with the class name, so a change of wording in the library fails these
// tests as surely as a change of type.
constexpr const char* kClosed = "Connection Closed Gracefully.";
// The top-level domain "invalid" is reserved and never delegated, so a working resolver has to
// answer that this name does not exist.
constexpr const char* kNoSuchHost = "tovrin-no-such-host.invalid";

using Failure = test::Raised;
using test::RaisedBy;

// A request head the scripted peer recognizes.
void Ask(Connection& connection) {
    // Inside a batch SendLine only collects, and EndSendBatch hands over both lines as
    // "GET\r\n\r\n". The empty line ends the head, which is what a peer waiting in ReadRequestHead
    // needs to see.
    connection.BeginSendBatch();
    connection.SendLine("GET");
    connection.SendLine("");
    connection.EndSendBatch();
}

void OpenAndAsk(Connection& connection, const ScriptedServer& server) {
    connection.OpenConnection("127.0.0.1", server.Port());
    Ask(connection);
}

// A port on which nobody listens any more.
std::uint16_t ClosedPort() {
    // The port is copied into the return value while the server still exists. The server is
    // destroyed on the way out, so its listener is gone before the caller can connect.
    const ScriptedServer gone([](ServerConnection&) {});
    return gone.Port();
}

// Bytes that differ from one offset to the next, so that a byte out of place shows.
std::string Pattern(std::size_t size) {
    // The letters run from 'a' to 'w' and then repeat, so no line feed ever occurs in a body. The
    // period of 23 does not divide 32768: offset 32768 holds 'q' (32768 % 23 = 16) and not 'a', so
    // a lost or repeated chunk of that size changes the text.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

using Done = test::ScriptDone;

TEST(ConnectionTest, BindsAnyLocalPortAndReadsBothEndsBack) {
    ScriptedServer server(ScriptedServer::ReplyThen("", Ending::Stall));
    Connection connection;
    connection.OpenConnection("127.0.0.1", server.Port());
    // Stops the test at once, because the address checks below mean nothing without an open
    // socket.
    ASSERT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.Socket().LocalAddress(), "127.0.0.1");
    EXPECT_NE(connection.Socket().LocalPort(), 0);
    EXPECT_NE(connection.Socket().LocalPort(), server.Port());
    EXPECT_EQ(connection.Socket().PeerAddress(), "127.0.0.1");
    EXPECT_EQ(connection.Socket().PeerPort(), server.Port());
}

TEST(ConnectionTest, LocalhostInAnyLetterCaseIsTheLoopbackAddress) {
    ScriptedServer server(ScriptedServer::ReplyThen("", Ending::Stall));
    for (const char* host : {"LOCALHOST", "localhost", "LocalHost", "lOCALhOST"}) {
        SCOPED_TRACE(host);
        // Each spelling needs a connection of its own, since opening one that is already open
        // raises EIdAlreadyConnected.
        Connection connection;
        connection.OpenConnection(host, server.Port());
        EXPECT_EQ(connection.Socket().PeerAddress(), "127.0.0.1");
    }
}

TEST(ConnectionTest, OpeningAnOpenConnectionFailsAndKeepsIt) {
    ScriptedServer server(ScriptedServer::ReplyThen("first\n", Ending::Stall));
    Connection connection;
    // The request goes out before the second open, so the reply read afterwards has to come over
    // the first socket. The count of one connection then shows that the refused open never reached
    // the server.
    OpenAndAsk(connection, server);
    EXPECT_EQ(RaisedBy([&] { connection.OpenConnection("127.0.0.1", server.Port()); }),
              (Failure{"EIdAlreadyConnected", "Already connected."}));
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.ReceiveLine(), "first");
    EXPECT_EQ(server.Connections(), 1);
}

// The number and text are joined as "Socket Error # <number>\r\n<text>" to form the whole expected
// message.
struct OpenFailureCase {
    const char* name;
    std::string host;
    // When true, the test takes a port from ClosedPort(). Otherwise it uses port 80, which is
    // never dialled because the host name fails first.
    bool closedPort;
    int number;
    const char* text;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// output instead of a dump of the struct's bytes.
void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.name; }

class OpenFailureTest : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailureTest, RaisesTheSocketErrorAndLeavesTheConnectionDropped) {
    const OpenFailureCase& c = GetParam();
    Connection connection;
    const Failure failure = RaisedBy([&] { connection.OpenConnection(c.host, c.closedPort ? ClosedPort() : 80); });
    // Only the unknown-host case may be skipped. The refused port expects 10061, so a resolver
    // error there still fails the test. The skip also returns from the test body, leaving the
    // checks below unrun.
    if (c.number == 11001 && failure.message.starts_with("Socket Error # 11002")) {
        GTEST_SKIP() << "this machine's resolver cannot be reached, so it cannot say that the name does not exist";
    }
    EXPECT_EQ(failure, (Failure{"EIdSocketError", "Socket Error # " + std::to_string(c.number) + "\r\n" + c.text}));
    EXPECT_FALSE(connection.IsOpen());
    // The socket made for the attempt is dropped, not forgotten: a read sees a close.
    EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }), (Failure{"EIdConnClosedGracefully", kClosed}));
    // This call is what changes the answer of a read: before it the dropped socket reports a
    // graceful close, after it the connection answers like one that was never opened.
    connection.CloseConnection();
    EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }), (Failure{"EIdNotConnected", "Not Connected"}));
}

// The last argument turns each case name into part of the test name, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Opening, OpenFailureTest,
    testing::Values(OpenFailureCase{"RefusedPort", "127.0.0.1", true, 10061, "Connection refused."},
                    OpenFailureCase{"UnknownHost", kNoSuchHost, false, 11001, "Host not found."}),
    [](const testing::TestParamInfo<OpenFailureCase>& param) { return std::string(param.param.name); });

TEST(ConnectionTest, WithoutASocketEveryReadAndSendIsNotConnected) {
    ScriptedServer server(ScriptedServer::ReplyThen("", Ending::Stall));
    // Two ways of having no socket, which must be indistinguishable to a caller: one connection
    // never had any, the other had one and gave it up.
    Connection neverOpened;
    Connection closed;
    OpenAndAsk(closed, server);
    closed.CloseConnection();
    for (Connection* connection : {&neverOpened, &closed}) {
        SCOPED_TRACE(connection == &closed ? "after CloseConnection" : "never opened");
        EXPECT_FALSE(connection->IsOpen());
        // Probing and closing are allowed without a socket, so callers need no check beforehand.
        // For the second connection this is also a repeated close.
        EXPECT_NO_THROW(connection->ProbeForClose());
        EXPECT_NO_THROW(connection->CloseConnection());
        std::string stream;
        const Failure notConnected{"EIdNotConnected", "Not Connected"};
        EXPECT_EQ(RaisedBy([&] { (void)connection->ReceiveLine(); }), notConnected);
        EXPECT_EQ(RaisedBy([&] { connection->ReceiveToStream(stream, 1); }), notConnected);
        EXPECT_EQ(RaisedBy([&] { connection->ReceiveToStreamUntilClose(stream, 100); }), notConnected);
        // The error comes from EndSendBatch, the first step of Ask that needs a socket; the lines
        // before it are merely collected.
        EXPECT_EQ(RaisedBy([&] { Ask(*connection); }), notConnected);
    }
}

TEST(ConnectionTest, LineEndsLoseTheLineFeedAndOneCarriageReturn) {
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"abc\r\n", "abc"}, {"abc\n", "abc"},   {"abc\r\r\n", "abc\r"}, {"\r\n", ""},
        {"\n", ""},         {"a\rb\n", "a\rb"}, {"\r\r\n", "\r"},       {"\rabc\n", "\rabc"},
    };
    // All lines travel in one reply, so each read must stop exactly after its own line feed or the
    // next comparison fails. The final check for an empty buffer shows that no line end was left
    // behind.
    std::string reply;
    for (const auto& [sent, line] : lines) reply += sent;
    ScriptedServer server(ScriptedServer::ReplyThen(reply, Ending::Stall));
    Connection connection;
    OpenAndAsk(connection, server);
    for (const auto& [sent, line] : lines) {
        SCOPED_TRACE(testing::PrintToString(sent));
        EXPECT_EQ(connection.ReceiveLine(), line);
    }
    EXPECT_EQ(connection.BufferedBytes(), 0u);
}

// One reply and what the first line read makes of it. A default Failure, with an empty class name,
// stands for a read that succeeds.
struct LineLimitCase {
    const char* name;
    std::string reply;      // sent as one block; the peer then keeps the connection open
    int readTimeout;        // a guard: only a read that waits for more ever meets it
    Failure failure;        // of the first line read
    std::size_t lineSize;   // of the line read, when it succeeds
};

void PrintTo(const LineLimitCase& c, std::ostream* out) { *out << c.name; }

class LineLimitTest : public testing::TestWithParam<LineLimitCase> {};

TEST_P(LineLimitTest, ReadsOrFailsAtOnceLeavingTheBufferUntouched) {
    const LineLimitCase& c = GetParam();
    ScriptedServer server(ScriptedServer::ReplyThen(c.reply, Ending::Stall));
    Connection connection;
    // Set before opening, so the guard already applies to the first read.
    connection.SetReadTimeout(c.readTimeout);
    OpenAndAsk(connection, server);
    std::string line;
    EXPECT_EQ(RaisedBy([&] { line = connection.ReceiveLine(); }), c.failure);
    if (c.failure.className.empty()) {
        // The line is the start of the reply without its line end: for 16383 letters plus "\r\n"
        // the expected size is 16383.
        EXPECT_EQ(line, c.reply.substr(0, c.lineSize));
        return;
    }
    // Everything received is still there for whatever reads next.
    EXPECT_TRUE(connection.IsOpen());
    std::string rest;
    // Asking for exactly the buffered count lets the read finish from memory. One byte more would
    // have to wait for a peer that sends nothing further.
    connection.ReceiveToStream(rest, connection.BufferedBytes());
    EXPECT_EQ(rest, c.reply);
}

const Failure kTooLong{"EIdReadLnMaxLineLengthExceeded", "Max line length exceeded."};

// The limit is 16384 bytes before the line feed, with a carriage return counted. So 16383 letters
// and "\r" just fit, while 16384 letters and "\r" make 16385 and fail. Without a line feed, 16384
// bytes may still become a valid line and the read waits; at 16385 no later byte can help, so it
// fails at once.
INSTANTIATE_TEST_SUITE_P(
    Limits, LineLimitTest,
    testing::Values(
        LineLimitCase{"Exactly16384BeforeTheLineFeed", std::string(16384, 'a') + "\n", 10000, {}, 16384},
        LineLimitCase{"CarriageReturnCountsTowardsTheLimit", std::string(16383, 'a') + "\r\n", 10000, {}, 16383},
        LineLimitCase{"CarriageReturnMakes16385", std::string(16384, 'a') + "\r\n", 10000, kTooLong, 0},
        LineLimitCase{"Exactly16385BeforeTheLineFeed", std::string(16385, 'a') + "\n", 10000, kTooLong, 0},
        // A regression would wait for the line feed, meet the guard and say so.
        LineLimitCase{"Over16384WithoutALineFeedFailsWithoutWaiting", std::string(16385, 'a'), 10000, kTooLong, 0},
        LineLimitCase{"Exactly16384WithoutALineFeedWaitsForMore", std::string(16384, 'a'), 200,
                      {"EIdReadTimeout", "Read Timeout"}, 0}),
    [](const testing::TestParamInfo<LineLimitCase>& param) { return std::string(param.param.name); });

// The limit is measured from the start of the current line, not from the start of what was
// received. "ok\n" has left the buffer by the second read, and the failed read takes nothing, so
// 16385 letters and the line feed remain, 16386 bytes.
TEST(ConnectionTest, LongLineAfterAShortOneFailsWithTheShortOneGone) {
    const std::string tooLong = std::string(16385, 'a') + "\n";
    ScriptedServer server(ScriptedServer::ReplyThen("ok\n" + tooLong, Ending::Stall));
    Connection connection;
    OpenAndAsk(connection, server);
    EXPECT_EQ(connection.ReceiveLine(), "ok");
    EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }), kTooLong);
    EXPECT_EQ(connection.BufferedBytes(), tooLong.size());
}

TEST(ConnectionTest, UnfinishedLineAtTheCloseReadsEmptyAndStaysBuffered) {
    ScriptedServer server(ScriptedServer::ReplyThen("HTTP/1.1 2", Ending::Close));
    Connection connection;
    OpenAndAsk(connection, server);
    // The close arrives during this read with ten bytes already buffered, and the read returns an
    // empty line instead of raising. An empty result alone therefore does not prove that the peer
    // sent a blank line; IsOpen() tells the two apart.
    EXPECT_EQ(connection.ReceiveLine(), "");
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(connection.BufferedBytes(), 10u);
    // The close is known now: a line read without a line feed in the buffer fails.
    EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }), (Failure{"EIdConnClosedGracefully", kClosed}));
    EXPECT_EQ(connection.BufferedBytes(), 10u);
    // Reads that the buffer can satisfy are still served from it.
    std::string stream;
    // Ten bytes are buffered and ten are asked for, so no receive is needed and the known close
    // does not matter. The single byte asked for next is no longer there, and only then does the
    // close surface.
    connection.ReceiveToStream(stream, 10);
    EXPECT_EQ(stream, "HTTP/1.1 2");
    EXPECT_EQ(RaisedBy([&] { connection.ReceiveToStream(stream, 1); }),
              (Failure{"EIdConnClosedGracefully", kClosed}));
}

// A line read in place lies in the receive buffer: whole however the
// receives cut it, the last line of the buffer included (consuming it must
// leave its bytes as they are), and each one as it was even when the next
// needs another receive, which moves and refills the buffer.
TEST(ConnectionTest, LinesReadInPlaceAreWholeHoweverTheReceivesCutThem) {
    const std::string head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nX-Long: " + std::string(100, 'x') + "\r\n\r\n";
    const std::vector<std::string> expected = {"HTTP/1.1 200 OK", "Set-Cookie: a=1; Path=/",
                                               "X-Long: " + std::string(100, 'x'), ""};
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{17}, head.size()}) {
        SCOPED_TRACE(piece);
        ScriptedServer server([&head, piece](ServerConnection& peer) {
            (void)peer.ReadRequestHead();
            peer.SendInPieces(head, piece);
            (void)peer.WaitForClientClose();
        });
        Connection connection;
        OpenAndAsk(connection, server);
        for (const std::string& line : expected) {
            // Copied before the next read, as its readers do.
            EXPECT_EQ(std::string(connection.ReceiveLineView()), line);
        }
        EXPECT_EQ(connection.BufferedBytes(), 0u);
        connection.CloseConnection();
    }
}

TEST(ConnectionTest, CloseWithNothingBufferedFailsTheLineRead) {
    ScriptedServer server(ScriptedServer::ReplyThen("whole\n", Ending::Close));
    Connection connection;
    OpenAndAsk(connection, server);
    EXPECT_EQ(connection.ReceiveLine(), "whole");
    // The counterpart of the unfinished line: with an empty buffer the close raises on the very
    // read that discovers it.
    EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }), (Failure{"EIdConnClosedGracefully", kClosed}));
    EXPECT_FALSE(connection.IsOpen());
}

struct CountedCase {
    const char* name;
    std::size_t sent;   // body bytes before the peer closes
    std::size_t count;  // bytes asked for
    std::size_t kept;   // bytes in the stream afterwards
};

void PrintTo(const CountedCase& c, std::ostream* out) { *out << c.name; }

class CountedReadTest : public testing::TestWithParam<CountedCase> {};

// Bytes reach the stream in chunks of 32768, the last one being whatever remains of the count, and
// a chunk cut short by the close is not delivered. Of 70000 bytes sent for a count of 100000, two
// chunks arrive (65536) and the other 4464 bytes are withheld. Of 10 sent for 50, nothing arrives.
TEST_P(CountedReadTest, DeliversOnlyWholeChunksBeforeTheClose) {
    const CountedCase& c = GetParam();
    const std::string body = Pattern(c.sent);
    ScriptedServer server(ScriptedServer::ReplyThen(body, Ending::Close));
    Connection connection;
    OpenAndAsk(connection, server);
    // Text already in the stream shows that the read appends and that a failure does not clear
    // what was there.
    std::string stream = "before";
    const Failure failure = RaisedBy([&] { connection.ReceiveToStream(stream, c.count); });
    if (c.kept == c.count) {
        EXPECT_EQ(failure, Failure{});
    } else {
        EXPECT_EQ(failure, (Failure{"EIdConnClosedGracefully", kClosed}));
    }
    EXPECT_EQ(stream, "before" + body.substr(0, c.kept));
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, CountedReadTest,
    testing::Values(CountedCase{"AllThereIsAsked", 50, 50, 50},
                    CountedCase{"AllThereIsAskedAcrossChunks", 40000, 40000, 40000},
                    CountedCase{"CloseBeforeAnyByte", 0, 1, 0},
                    CountedCase{"CloseInsideTheOnlyChunk", 10, 50, 0},
                    CountedCase{"CloseOneByteShortOfAChunk", 32767, 40000, 0},
                    CountedCase{"CloseRightAfterAChunk", 32768, 40000, 32768},
                    CountedCase{"CloseInsideTheThirdChunk", 70000, 100000, 65536},
                    CountedCase{"LessAskedThanSent", 100, 60, 60}),
    [](const testing::TestParamInfo<CountedCase>& param) { return std::string(param.param.name); });

TEST(ConnectionTest, CountedReadTakesWhatWasBufferedFirstThenWholeChunks) {
    const std::string early = Pattern(100);
    const std::string late = Pattern(32768 + 1000);
    ScriptedServer server([&](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        // The line and the early bytes go out in one send, so reading the line leaves the 100
        // early bytes in the buffer. The peer then waits for a second request, which keeps the
        // late bytes from joining them.
        peer.Send("head\n" + early);
        if (peer.ReadRequestHead().empty()) return;
        peer.Send(late);
        peer.Close();
    });
    Connection connection;
    OpenAndAsk(connection, server);
    EXPECT_EQ(connection.ReceiveLine(), "head");
    ASSERT_EQ(connection.BufferedBytes(), early.size()) << "the first block arrives in one receive";
    Ask(connection);
    std::string stream;
    // The chunks are counted from the end of the buffered bytes. The 100 early bytes are delivered
    // first, then one chunk of 32768. The last chunk needs 7232 bytes, gets 1000 before the close,
    // and is withheld.
    EXPECT_EQ(RaisedBy([&] { connection.ReceiveToStream(stream, early.size() + 40000); }),
              (Failure{"EIdConnClosedGracefully", kClosed}));
    EXPECT_EQ(stream, early + late.substr(0, 32768));
}

TEST(ConnectionTest, ReadUntilTheCloseTakesEveryByteAndEndsNormally) {
    const std::string body = Pattern(100000);
    ScriptedServer server(ScriptedServer::ReplyThen("head\n" + body, Ending::Close));
    Connection connection;
    OpenAndAsk(connection, server);
    EXPECT_EQ(connection.ReceiveLine(), "head");
    std::string stream;
    // Here the peer's close is the expected end and raises nothing, unlike in ReceiveToStream. The
    // limit equals the body size, which shows that a body of exactly the limit is still accepted.
    connection.ReceiveToStreamUntilClose(stream, body.size());
    EXPECT_EQ(stream, body);
    EXPECT_FALSE(connection.IsOpen());
}

TEST(ConnectionTest, ReadUntilTheCloseStopsAtItsLimit) {
    // One byte above the limit of 100000. The read must raise, and the stream must not have grown
    // past the limit by then.
    ScriptedServer server(ScriptedServer::ReplyThen(Pattern(100001), Ending::Close));
    Connection connection;
    OpenAndAsk(connection, server);
    std::string stream;
    EXPECT_EQ(RaisedBy([&] { connection.ReceiveToStreamUntilClose(stream, 100000); }).className,
              "EIdReplyTooLarge");
    EXPECT_LE(stream.size(), 100000u);
}

TEST(ConnectionTest, SkippedBytesAreReadButNotKept) {
    const std::string body = Pattern(100000);
    ScriptedServer server(ScriptedServer::ReplyThen("head\n" + body + "next\n" + body, Ending::Close));
    Connection connection;
    OpenAndAsk(connection, server);
    EXPECT_EQ(connection.ReceiveLine(), "head");
    connection.Skip(body.size());
    EXPECT_EQ(connection.ReceiveLine(), "next") << "reading stops right after the skipped bytes";
    // Almost a whole second body is still to come at this point. Holding at most two receives'
    // worth shows that skipping does not pull the rest of the reply into memory ahead of need.
    EXPECT_LE(connection.BufferedBytes(), 2 * Connection::kReceiveSize);
    // Runs to the peer's close and ends normally there, discarding what was buffered as well as
    // what still arrives.
    connection.SkipUntilClose();
    EXPECT_EQ(connection.BufferedBytes(), 0u);
    EXPECT_FALSE(connection.IsOpen());
}

TEST(ConnectionTest, SkipPastThePeersCloseFails) {
    ScriptedServer server(ScriptedServer::ReplyThen(Pattern(1000), Ending::Close));
    Connection connection;
    OpenAndAsk(connection, server);
    // A counted skip keeps the rule of a counted read: 1000 bytes arrive, 1001 were promised, and
    // the close in between is an error.
    EXPECT_EQ(RaisedBy([&] { connection.Skip(1001); }), (Failure{"EIdConnClosedGracefully", kClosed}));
}

TEST(ConnectionTest, ResetDuringAReceiveFailsAndLeavesTheSocketOpen) {
    ScriptedServer server(ScriptedServer::ReplyThen("HTTP/1.1 2", Ending::Reset));
    Connection connection;
    OpenAndAsk(connection, server);
    EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }),
              (Failure{"EIdSocketError", "Socket Error # 10054\r\nConnection reset by peer."}));
    // A failed receive does not drop the socket, whereas a failed send does, as
    // SendToAGonePeerDropsTheSocketWithoutSigpipe shows. The bytes received before the reset
    // survive too, which is why the next read meets the close with an unfinished line and returns
    // it as empty.
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.BufferedBytes(), 10u);
    // Once the reset has been reported, the socket reads as closed.
    EXPECT_EQ(connection.ReceiveLine(), "");
    EXPECT_FALSE(connection.IsOpen());
}

enum class Meanwhile { Nothing, Close, Reset, SendLine, SendMoreThanOneReceive };

// Larger than the 32768 bytes that one receive takes, so a single probe must leave 7232 bytes in
// the socket.
constexpr std::size_t kMoreThanOneReceive = 40000;

// The state is recorded after each of two probes, because a reset connection still counts as open
// after the first and is closed by the second. In the other cases the two values agree.
struct ProbeCase {
    const char* name;
    Meanwhile meanwhile;        // what the peer does after the first line
    Failure failure;            // of the probe
    bool openAfter;
    std::size_t bufferedAfter;
    bool openAfterSecondProbe;
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class ProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, NoticesWhatHappenedWhileTheConnectionWasIdle) {
    const ProbeCase& c = GetParam();
    // Declared before the server and so destroyed after it, since the server's script uses it by
    // reference.
    Done done;
    ScriptedServer server([&](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        peer.Send("first\n");
        // The client asks again once it has read the first line, so nothing
        // of what follows can slip into that read.
        if (peer.ReadRequestHead().empty()) return;
        switch (c.meanwhile) {
            case Meanwhile::Nothing: break;
            case Meanwhile::Close: peer.Close(); break;
            case Meanwhile::Reset: peer.Reset(); break;
            case Meanwhile::SendLine: peer.Send("next\n"); break;
            case Meanwhile::SendMoreThanOneReceive: peer.Send(Pattern(kMoreThanOneReceive)); break;
        }
        done.Tell();
        // Keeps the script in place until the client is finished, so that a peer meant to stay
        // idle or to have only sent bytes does not go away during the probes.
        peer.WaitForClientClose();
    });
    Connection connection;
    OpenAndAsk(connection, server);
    EXPECT_EQ(connection.ReceiveLine(), "first");
    Ask(connection);
    // This says only that the peer has acted, not that the effect has reached the client's socket.
    // The switch below waits for the arrival itself; without it the probe could look too early and
    // find nothing.
    done.Await();
    switch (c.meanwhile) {
        case Meanwhile::Nothing: break;
        case Meanwhile::Close: ASSERT_TRUE(AwaitOnClientSocket(connection.Socket(), PeerDid::Close)); break;
        case Meanwhile::Reset: ASSERT_TRUE(AwaitOnClientSocket(connection.Socket(), PeerDid::Reset)); break;
        // Five bytes are "next\n" in full, so the probe can take the whole line in its one
        // receive.
        case Meanwhile::SendLine: ASSERT_TRUE(AwaitUnreadBytes(connection.Socket(), 5)); break;
        case Meanwhile::SendMoreThanOneReceive:
            ASSERT_TRUE(AwaitUnreadBytes(connection.Socket(), static_cast<int>(kMoreThanOneReceive)));
            break;
    }
    EXPECT_EQ(RaisedBy([&] { connection.ProbeForClose(); }), c.failure);
    EXPECT_EQ(connection.IsOpen(), c.openAfter);
    EXPECT_EQ(connection.BufferedBytes(), c.bufferedAfter);
    // The probe moved the waiting bytes into the buffer, and the next read must find them there. A
    // probe that threw them away would lose the start of a reply.
    if (c.meanwhile == Meanwhile::SendLine) {
        EXPECT_EQ(connection.ReceiveLine(), "next");
    }
    EXPECT_NO_THROW(connection.ProbeForClose());
    EXPECT_EQ(connection.IsOpen(), c.openAfterSecondProbe);
}

INSTANTIATE_TEST_SUITE_P(
    Reuse, ProbeTest,
    testing::Values(
        ProbeCase{"NothingArrived", Meanwhile::Nothing, {}, true, 0, true},
        ProbeCase{"PeerClosed", Meanwhile::Close, {}, false, 0, false},
        ProbeCase{"BytesWaiting", Meanwhile::SendLine, {}, true, 5, true},
        ProbeCase{"TakesOneReceiveOnly", Meanwhile::SendMoreThanOneReceive, {}, true, 32768, true},
        // The error is reported once; the next look finds the socket closed.
        ProbeCase{"PeerReset", Meanwhile::Reset,
                  {"EIdSocketError", "Socket Error # 10054\r\nConnection reset by peer."}, true, 0, false}),
    [](const testing::TestParamInfo<ProbeCase>& param) { return std::string(param.param.name); });

// A send that finds the connection gone drops the socket and reports the
// number the sockets layer holds once it is closed. A socket the peer has
// reset cannot be shut down, so that number is "not connected" rather than
// the send's own. Either way the process lives on: no SIGPIPE.
TEST(ConnectionTest, SendToAGonePeerDropsTheSocketWithoutSigpipe) {
    for (const Ending ending : {Ending::Reset, Ending::Close}) {
        SCOPED_TRACE(ending == Ending::Reset ? "reset" : "closed");
        Done done;
        ScriptedServer server([&](ServerConnection& peer) {
            if (peer.ReadRequestHead().empty()) return;
            ending == Ending::Reset ? peer.Reset() : peer.Close();
            done.Tell();
        });
        Connection connection;
        OpenAndAsk(connection, server);
        done.Await();
        // Both endings run through the same steps, but the client must see the matching event
        // before it sends, or the send could still succeed.
        const PeerDid peerDid = ending == Ending::Reset ? PeerDid::Reset : PeerDid::Close;
        ASSERT_TRUE(AwaitOnClientSocket(connection.Socket(), peerDid));
        // After an orderly close the first send still goes out; the peer answers it with a reset.
        if (ending == Ending::Close) {
            Ask(connection);
            ASSERT_TRUE(AwaitOnClientSocket(connection.Socket(), PeerDid::Reset));
        }
        Failure failure;
        int number = 0;
        // Caught by hand because the error number is wanted besides the class and the message. If
        // nothing is raised, the failure stays empty and the number zero, and both checks below
        // fail.
        try {
            Ask(connection);
        } catch (const EIdSocketError& e) {
            failure = {e.ClassName(), e.Message()};
            number = e.LastError();
        }
        EXPECT_EQ(failure, (Failure{"EIdSocketError", "Socket Error # 10057\r\nSocket is not connected."}));
        EXPECT_EQ(number, 10057);
        EXPECT_FALSE(connection.IsOpen());
        // The socket is dropped but not forgotten, just as after a failed open, so a read reports
        // a graceful close and not "Not Connected".
        EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }).className, "EIdConnClosedGracefully");
    }
}

TEST(ConnectionTest, BatchIsForgottenAfterAFailedSend) {
    Connection connection;
    connection.BeginSendBatch();
    // Raises nothing even though no connection was ever opened, because a batched line does not
    // touch the socket until EndSendBatch.
    connection.SendLine("lost");
    EXPECT_EQ(RaisedBy([&] { connection.EndSendBatch(); }).className, "EIdNotConnected");
    ScriptedServer server(ScriptedServer::ReplyThen("", Ending::Stall));
    OpenAndAsk(connection, server);
    connection.CloseConnection();
    // The server takes in bytes at its own pace, so the test waits for some to arrive before
    // comparing. Had the failed batch been kept, "lost\r\n" would stand in front of the request.
    EXPECT_TRUE(server.AwaitReceived([](const std::string& bytes) { return !bytes.empty(); }));
    EXPECT_EQ(server.Received(), "GET\r\n\r\n");
}

// The room a body grows into: small bodies as strings grow, up to two
// receives' worth; one that passes half of that, or needs more, gets its
// limit at once, and room is never taken back.
TEST(BodyRoomTest, SmallBodiesGrowAsStringsAndLargeOnesTakeTheirLimitAtOnce) {
    constexpr std::size_t kLimit = 16 * 1024 * 1024;
    constexpr std::size_t kReceive = Connection::kReceiveSize;
    const struct {
        std::size_t needed, capacity, room;
    } cases[] = {
        {12, 15, 15},                                   // fits already
        {100, 15, 100},                                 // a little more than the string had
        {40, 30, 60},                                   // doubled
        {kReceive, 15, kReceive},                       // one receive's worth, as needed
        {kReceive + 12, 15, kReceive + 12},             // a reply read until the close, first receive
        {2 * kReceive, kReceive, kLimit},               // half the small size filled: the limit
        {kReceive, kReceive / 2, kReceive},             // doubled to half the small size
        {kSmallBodyBytes + 1, 15, kLimit},              // more than the small size at once
        {kLimit + 1, kLimit, kLimit + 1},               // past the limit: as needed, to find it passed
        {10, kLimit, kLimit},                           // never taken back
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BodyRoom(c.needed, c.capacity, kLimit), c.room) << c.needed << " in " << c.capacity;
    }
}

}  // namespace
}  // namespace tovrin::net
