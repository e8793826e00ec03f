// A termination request ends every blocking wait of the connection with the
// quiet failure EAbort, whether it was already pending when the wait began or
// comes as a real SIGTERM while the wait runs; peers that would otherwise hold
// the wait for as long as they like are loopback servers that stall, dribble
// or read nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "net/Connection.h"
#include "net/IdExceptions.h"
#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "base/Exception.h"
#include "net/transport/TcpSocket.h"
#include "platform/TerminationRequest.h"
#include "platform/TerminationTestSeam.h"
#include "tests/support/FetchOutcome.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScriptDone.h"
#include "tests/support/ScriptedServer.h"

namespace tovrin::net {
namespace {

using platform::TerminationRequest;
using test::Ending;
using test::ScriptedServer;
using test::ServerConnection;

// How a fetch and any other operation end when a termination request cuts them short.
const test::Outcome kAborted{"", "EAbort", "Operation aborted"};
const test::Raised kAbortRaised{"EAbort", "Operation aborted"};

// How the request reaches the waiting code.
enum class Arrival {
    Pending,  // already made when the wait begins
    Signal,   // a real SIGTERM once the peer has reached the point where it holds the wait
};

class TerminationTest : public testing::Test {
protected:
    void SetUp() override {
        TerminationRequest::Install();
        platform::ForTesting::TerminationProbe::Reset();
    }
    void TearDown() override {
        if (signaller_.joinable()) signaller_.join();
        platform::ForTesting::TerminationProbe::Uninstall();
    }

    // Requests termination as `arrival` says.
    void Request(Arrival arrival) {
        if (arrival == Arrival::Pending) {
            TerminationRequest::Request();
            return;
        }
        signaller_ = std::thread([this] {
            holding.Await();
            ::kill(::getpid(), SIGTERM);
        });
    }

    // Told by the peer once it holds the client's wait.
    test::ScriptDone holding;

private:
    std::thread signaller_;
};

// Sends `bytes` one at a time with a pause between them, until the client goes.
void Dribble(ServerConnection& peer, std::string_view bytes, std::chrono::milliseconds pause) {
    for (const char byte : bytes) {
        if (!peer.Send(std::string_view(&byte, 1))) return;
        std::this_thread::sleep_for(pause);
    }
}

struct WaitCase {
    const char* name;
    Arrival arrival;
    // What the peer does; it tells `holding` once it holds the client's wait.
    std::function<void(ServerConnection&, test::ScriptDone& holding, const std::atomic<bool>& clientDone)> peer;
    // Brings the connection to the wait; runs before the request when it is pending.
    std::function<void(Connection&, std::uint16_t port)> prepare;
    // The wait itself.
    std::function<void(Connection&)> wait;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

void Ask(Connection& connection) {
    connection.BeginSendBatch();
    connection.SendLine("GET");
    connection.SendLine("");
    connection.EndSendBatch();
}

void OpenAndAsk(Connection& connection, std::uint16_t port) {
    connection.OpenConnection("127.0.0.1", port);
    Ask(connection);
}

void Stall(ServerConnection& peer, test::ScriptDone& holding, const std::atomic<bool>&) {
    if (peer.ReadRequestHead().empty()) return;
    holding.Tell();
    peer.WaitForClientClose(std::chrono::seconds(30));
}

void DribbleABody(ServerConnection& peer, test::ScriptDone& holding, const std::atomic<bool>&) {
    if (peer.ReadRequestHead().empty()) return;
    holding.Tell();
    Dribble(peer, std::string(60, 'x'), std::chrono::milliseconds(500));
}

// Takes nothing from the client, so its sends fill every buffer on the way.
void ReadNothing(ServerConnection&, test::ScriptDone& holding, const std::atomic<bool>& clientDone) {
    holding.Tell();
    for (int waited = 0; !clientDone && waited < 30000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// More than loopback buffers hold on both ends together.
void SendMoreThanTheBuffersHold(Connection& connection) {
    connection.BeginSendBatch();
    connection.SendLine(std::string(16 * 1024 * 1024, 'a'));
    connection.EndSendBatch();
}

class BlockedWaitTest : public TerminationTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(BlockedWaitTest, EndsWithTheQuietFailure) {
    const WaitCase& c = GetParam();
    std::atomic<bool> clientDone{false};
    ScriptedServer server([&](ServerConnection& peer) { c.peer(peer, holding, clientDone); });
    Connection connection;
    c.prepare(connection, server.Port());
    Request(c.arrival);

    EXPECT_EQ(test::RaisedBy([&] { c.wait(connection); }), kAbortRaised);
    clientDone = true;
    connection.CloseConnection();
}

const auto kOpenAndAsk = [](Connection& connection, std::uint16_t port) { OpenAndAsk(connection, port); };
const auto kOpen = [](Connection& connection, std::uint16_t port) { connection.OpenConnection("127.0.0.1", port); };
const auto kReadALine = [](Connection& connection) { (void)connection.ReceiveLine(); };
const auto kReadACount = [](Connection& connection) {
    std::string stream;
    connection.ReceiveToStream(stream, 1000);
};

INSTANTIATE_TEST_SUITE_P(
    Waits, BlockedWaitTest,
    testing::Values(
        // A service that accepts and never answers.
        WaitCase{"ReplyThatNeverComesPending", Arrival::Pending, Stall, kOpenAndAsk, kReadALine},
        WaitCase{"ReplyThatNeverComesSignal", Arrival::Signal, Stall, kOpenAndAsk, kReadALine},
        // One byte every half second never lets a counted read finish.
        WaitCase{"DribbledBodyPending", Arrival::Pending, DribbleABody, kOpenAndAsk, kReadACount},
        WaitCase{"DribbledBodySignal", Arrival::Signal, DribbleABody, kOpenAndAsk, kReadACount},
        // The look before reuse waits only a millisecond, but not after a request.
        WaitCase{"ProbeOfAnIdleConnectionPending", Arrival::Pending, Stall, kOpenAndAsk,
                 [](Connection& connection) { connection.ProbeForClose(); }},
        // A peer that takes nothing leaves the send waiting for room.
        WaitCase{"SendToAPeerThatReadsNothingPending", Arrival::Pending, ReadNothing, kOpen,
                 SendMoreThanTheBuffersHold},
        WaitCase{"SendToAPeerThatReadsNothingSignal", Arrival::Signal, ReadNothing, kOpen,
                 SendMoreThanTheBuffersHold},
        // No name lookup or connect starts once the request is made.
        WaitCase{"OpeningPending", Arrival::Pending, Stall, [](Connection&, std::uint16_t) {},
                 [](Connection& connection) { connection.OpenConnection("localhost", 9); }}),
    [](const testing::TestParamInfo<WaitCase>& tested) { return std::string(tested.param.name); });

// A listener whose queue is full: the next connect gets no answer and waits.
class FullListener {
public:
    FullListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 0) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("listener");
        }
        port_ = ntohs(address.sin_port);
        (void)filler_.Create(platform::AddressFamily::IPv4);
        (void)filler_.Connect(platform::IpAddress::V4(htonl(INADDR_LOOPBACK)), port_, -1);
    }
    ~FullListener() { ::close(fd_); }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    platform::TcpSocket filler_;
};

TEST_F(TerminationTest, ConnectThatGetsNoAnswerGivesUp) {
    const FullListener listener;
    platform::TcpSocket socket;
    ASSERT_EQ(socket.Create(platform::AddressFamily::IPv4), 0);
    TerminationRequest::Request();
    EXPECT_EQ(socket.Connect(platform::IpAddress::V4(htonl(INADDR_LOOPBACK)), listener.Port(), -1),
              platform::kTerminationRequested);
}

TEST_F(TerminationTest, SignalEndsAConnectThatGetsNoAnswer) {
    const FullListener listener;
    Connection connection;
    // The signal may come before the connect starts or while it waits; both end the same way.
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(::getpid(), SIGTERM);
    });
    EXPECT_EQ(test::RaisedBy([&] { connection.OpenConnection("127.0.0.1", listener.Port()); }), kAbortRaised);
    signaller.join();
    EXPECT_FALSE(connection.IsOpen());
}

// The whole fetch: cut short, it drops the connection, so that the rest of the
// reply is never read as the start of the next one.
TEST_F(TerminationTest, FetchCutShortDropsItsConnectionAndTheNextOneStartsAfresh) {
    ScriptedServer server([&](ServerConnection& peer) {
        if (peer.Index() == 0) {
            if (peer.ReadRequestHead().empty()) return;
            peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n10.");
            holding.Tell();
            peer.WaitForClientClose(std::chrono::seconds(30));
            return;
        }
        ScriptedServer::Replies({"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n10.0.0.2\n"})(peer);
    });
    TIdHTTP http;
    Request(Arrival::Signal);
    EXPECT_EQ(test::Fetch(http, server.HostAndPort()), kAborted);
    EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());

    platform::ForTesting::TerminationProbe::Reset();
    EXPECT_EQ(test::Fetch(http, server.HostAndPort()), (test::Outcome{"10.0.0.2\n", "", ""}));
    EXPECT_EQ(server.Connections(), 2);
}

}  // namespace
}  // namespace tovrin::net
