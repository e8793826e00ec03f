#pragma once
// An in-memory peer for tests and fuzzers: a transport (net/transport/Transport.h)
// whose far end plays one script per connection instead of a network. It
// runs on the caller's thread, on a simulated clock, so that a fetch over it
// costs microseconds and every way of cutting, stalling, closing or resetting
// a reply happens exactly where the script says.
//
// Build a client on it:
//     test::ScriptedPeer peer({test::PeerScript().AwaitRequest().Deliver(reply).Close()});
//     net::TIdHTTP http(peer.Factory());
//     http.Get("http://127.0.0.1/ip.php3");
// The peer must outlive every client made on it. Host names other than
// "localhost" and dotted addresses still go to the system's resolver.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/Transport.h"

namespace tovrin::test {

// What the peer does on one connection, step by step. Each step waits for the
// ones before it to be done with: a delivery until the client has received
// all of its bytes, a stall until the clock has gone on by its length, a
// request until the client has sent it.
class PeerScript {
public:
    // The connect fails with `number` (a Windows Sockets error number) and
    // nothing of the script runs. Only meaningful as the first step.
    PeerScript& Refuse(int number = 10061);
    // Waits until the client has sent one more request head (up to and
    // including the empty line) than the steps before asked for.
    PeerScript& AwaitRequest();
    // Bytes that arrive together: a receive takes no bytes of two deliveries
    // at once, so a delivery is taken in one receive when it fits, or in
    // receives of the size the client asks for. An empty delivery is skipped.
    PeerScript& Deliver(std::string_view bytes);
    // Nothing arrives until the simulated clock has gone on by `milliseconds`.
    // A wait with a limit shorter than what is left of the stall times out
    // after advancing the clock by its limit; a longer wait, or one without a
    // limit, advances the clock to the stall's end and goes on with the script.
    PeerScript& Stall(int milliseconds);
    // An orderly close: every receive from here on gives 0 bytes.
    PeerScript& Close();
    // An abortive close: the next receive fails with 10054 (connection reset
    // by peer), and every receive after it gives 0 bytes.
    PeerScript& Reset();
    // The next receive fails with `number`; the script goes on after it.
    PeerScript& FailReceive(int number);
    // The next wait for data reports a termination request.
    PeerScript& Terminate();

    // A peer that answers each request on the connection with the next reply,
    // each in one delivery, and then stays open and silent.
    [[nodiscard]] static PeerScript Replies(const std::vector<std::string>& replies);

    enum class Kind { Refuse, AwaitRequest, Deliver, Stall, Close, Reset, FailReceive, Terminate };
    struct Step {
        Kind kind;
        std::string bytes;  // Deliver
        int number = 0;     // the error number, or the stall's milliseconds
    };
    [[nodiscard]] const std::vector<Step>& Steps() const noexcept { return steps_; }

private:
    std::vector<Step> steps_;
};

// The peer behind every transport its factory makes. Connection n (from 0,
// in the order of the client's connects) plays script n; a connect beyond the
// last script is refused with 10061.
//
// Once a script has nothing more to do (its steps are done, or it waits for a
// request that the client has not sent), the peer stays silent and keeps the
// connection open. A wait with a limit then times out; a wait without a limit
// would never end in a real program, so here it counts as the peer's orderly
// close, and EndlessWaits() counts it, so that a test can tell it happened
// and a fuzzer never hangs.
//
// Sends are always taken whole, whatever the script has done, and recorded.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<PeerScript> scripts);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Makes transports that reach this peer; hand it to net::TIdHTTP or net::Connection.
    [[nodiscard]] platform::TransportFactory Factory();

    // Connects the client attempted, refused ones included.
    [[nodiscard]] int Connections() const noexcept { return static_cast<int>(connections_.size()); }
    // Every byte the client sent on connection `index`, or on all of them in order for -1.
    [[nodiscard]] std::string Sent(int index = -1) const;
    // Whether the client has closed its end of connection `index`.
    [[nodiscard]] bool ClosedByClient(int index) const;
    // The simulated time gone by, from 0 at the peer's making.
    [[nodiscard]] std::chrono::milliseconds Now() const noexcept { return std::chrono::milliseconds(now_); }
    // Waits without a limit that met a script with nothing more to do.
    [[nodiscard]] int EndlessWaits() const noexcept { return endlessWaits_; }

    // For the transports: the state of one connection and its moves.
    struct Link {
        const PeerScript* script = nullptr;  // none for a connect beyond the last script
        std::size_t step = 0;                // the first step not done with
        std::size_t offset = 0;              // bytes of the current delivery received
        std::int64_t stallLeft = -1;         // of the current stall; -1 before it starts
        bool peerClosed = false;             // receives give 0 bytes
        std::size_t requestsSent = 0;        // request heads the client has sent
        std::size_t requestsAwaited = 0;     // of them, those the script has waited for
        std::size_t scanFrom = 0;            // where the search for the next head's end resumes
        std::string sent;
        bool closedByClient = false;
    };
    [[nodiscard]] int Connect(std::uint32_t address, std::uint16_t port, int& error);
    [[nodiscard]] platform::Readiness WaitReadable(int index, int timeoutMs, int& error);
    [[nodiscard]] platform::IoResult Receive(int index, char* buffer, std::size_t size);
    void TakeSent(int index, const char* data, std::size_t size);
    void CloseByClient(int index);

private:
    // The step the client meets next, settling finished steps first; nullptr
    // when the script has nothing more to do for now.
    const PeerScript::Step* Current(Link& link);
    void Advance(Link& link);

    std::vector<PeerScript> scripts_;
    std::vector<Link> connections_;
    std::int64_t now_ = 0;
    int endlessWaits_ = 0;
};

}  // namespace tovrin::test
