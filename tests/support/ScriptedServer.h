#pragma once
// A loopback HTTP peer for tests: every accepted connection runs a script that
// reads requests, sends exact bytes, stalls, closes or resets. Everything it
// receives is recorded.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A socket of the test peer, each port's own (support/<port>/SocketHandle.h).
#include "SocketHandle.h"

namespace tovrin::test {

class ServerConnection {
public:
    ServerConnection(SocketHandle fd, int index, std::function<void(int, std::string_view)> record);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    [[nodiscard]] int Index() const noexcept { return index_; }
    // Reads up to and including the empty line that ends a request head; empty
    // when the client closed first.
    std::string ReadRequestHead();
    // False when the client has gone and not every byte went out.
    bool Send(std::string_view bytes);
    // Sends in pieces of `piece` bytes, pausing between them, to split reads.
    void SendInPieces(std::string_view bytes, std::size_t piece,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(1));
    // Waits until the client closes its end (or the time runs out).
    bool WaitForClientClose(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // An orderly close.
    void Close();
    // An abortive close: the client's next receive fails with a reset.
    void Reset();

private:
    SocketHandle fd_;
    int index_;
    std::function<void(int, std::string_view)> record_;
    std::string pending_;  // bytes read past the last request head
};

// How a connection goes on once a reply, or the part of it that was meant to
// go out, has been sent.
enum class Ending {
    AnswerAgain,          // stays open and answers each further request with the same reply
    Stall,                // sends nothing more and stays open until the client closes
    Close,                // an orderly close
    Reset,                // an abortive close
    CloseOnNextRequest,   // stays open, but closes unanswered when a further request comes
};

// Where the server listens: 127.0.0.1, or ::1.
enum class Loopback { IPv4, IPv6 };

class ScriptedServer {
public:
    using Script = std::function<void(ServerConnection&)>;

    explicit ScriptedServer(Script script, Loopback loopback = Loopback::IPv4);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }
    // "127.0.0.1:port", or "[::1]:port" on the IPv6 loopback.
    [[nodiscard]] std::string HostAndPort() const {
        return (loopback_ == Loopback::IPv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port_);
    }
    [[nodiscard]] int Connections() const noexcept { return connections_.load(); }
    // Every byte received on connection `index`, or on all of them for -1.
    [[nodiscard]] std::string Received(int index = -1) const;
    // Waits until what Received(index) gives satisfies `done`; false when the
    // deadline passed first.
    [[nodiscard]] bool AwaitReceived(const std::function<bool(const std::string&)>& done, int index = -1,
                                     std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

    // A script that answers each request head on a connection with the next
    // reply, then leaves the connection open until the client closes it.
    static Script Replies(std::vector<std::string> replies);
    // A script that answers the n-th connection with the n-th list of replies.
    static Script RepliesPerConnection(std::vector<std::vector<std::string>> replies);
    // A script that answers the first request head on every connection with
    // the first `cutAt` bytes of `reply` (all of it when it is shorter), sent
    // as one block, and then ends as told.
    static Script ReplyThen(std::string reply, Ending ending, std::size_t cutAt = std::string::npos);

private:
    void ListenOnIPv6Loopback();
    void AcceptLoop();
    [[nodiscard]] std::string ReceivedLocked(int index) const;

    Script script_;
    SocketHandle listenFd_;
    std::uint16_t port_ = 0;
    Loopback loopback_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable receivedMore_;
    std::vector<std::pair<int, std::string>> received_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace tovrin::test
