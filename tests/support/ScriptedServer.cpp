/*
 * Listens on a loopback port and runs the test's script against each accepted connection, on a
 * worker thread of its own. One acceptor thread polls, accepts and starts the workers. A worker
 * wraps its socket in a ServerConnection, whose reads hand every chunk to the server's shared
 * record under mutex_, where Received and AwaitReceived look for it. The script makers at the end
 * build common exchanges out of the connection's calls.
 */
#include "tests/support/ScriptedServer.h"

#include <cerrno>
#include <stdexcept>
#include <type_traits>

#include "tests/support/SocketCompat.h"

namespace tovrin::test {

namespace {
static_assert(std::is_same_v<SocketHandle, sockets::Handle>);
constexpr SocketHandle kNoSocket = sockets::kInvalid;
}  // namespace

ServerConnection::ServerConnection(SocketHandle fd, int index, std::function<void(int, std::string_view)> record)
    : fd_(fd), index_(index), record_(std::move(record)) {}

ServerConnection::~ServerConnection() {
    if (fd_ != kNoSocket) sockets::Close(fd_);
}

// Returns one request head with its closing blank line, or an empty string when the client has
// closed, the receive failed or the socket is gone. Bytes behind the head stay in pending_, so two
// heads that arrive together come out of two calls.
std::string ServerConnection::ReadRequestHead() {
    for (;;) {
        if (const auto end = pending_.find("\r\n\r\n"); end != std::string::npos) {
            // The 4 covers the blank line's own bytes: for "GET / HTTP/1.1\r\n\r\n" `end` is 14
            // and 18 bytes are taken.
            std::string head = pending_.substr(0, end + 4);
            pending_.erase(0, end + 4);
            return head;
        }
        if (fd_ == kNoSocket) return {};
        char buffer[4096];
        const sockets::Count n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        record_(index_, std::string_view(buffer, static_cast<std::size_t>(n)));
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// One send may take only part of the bytes, so the loop goes on from `sent`. On a closed
// connection the result is false, unless `bytes` is empty.
bool ServerConnection::Send(std::string_view bytes) {
    std::size_t sent = 0;
    while (fd_ != kNoSocket && sent < bytes.size()) {
        const sockets::Count n =
            ::send(fd_, bytes.data() + sent, sockets::Length32(bytes.size() - sent), sockets::kNoSignal);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return sent == bytes.size();
}

// `piece` must be above 0, or `at` would never advance. Ten bytes in pieces of 4 go out as 4, 4
// and 2, with a pause after each.
void ServerConnection::SendInPieces(std::string_view bytes, std::size_t piece, std::chrono::milliseconds pause) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        Send(bytes.substr(at, piece));
        std::this_thread::sleep_for(pause);
    }
}

// Reads on while it waits, since a close shows only behind the bytes sent before it; those are
// recorded and kept for ReadRequestHead. A failed receive, such as after a reset, counts as a
// close too.
bool ServerConnection::WaitForClientClose(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd_ != kNoSocket && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{fd_, POLLIN, 0};
        if (sockets::Poll(&entry, 1, 20) <= 0) continue;
        char buffer[4096];
        const sockets::Count n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
        record_(index_, std::string_view(buffer, static_cast<std::size_t>(n)));
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
}

void ServerConnection::Close() {
    if (fd_ == kNoSocket) return;
    ::shutdown(fd_, sockets::kShutWrite);
    sockets::Close(fd_);
    // Later calls see that the socket is gone, and the destructor does not close the handle a
    // second time.
    fd_ = kNoSocket;
}

void ServerConnection::Reset() {
    if (fd_ == kNoSocket) return;
    // Lingering switched on with a time of 0 makes the close below abort the connection with a
    // reset.
    linger abortive{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
    sockets::Close(fd_);
    fd_ = kNoSocket;
}

ScriptedServer::ScriptedServer(Script script, Loopback loopback)
    : script_(std::move(script)), listenFd_(kNoSocket), loopback_(loopback) {
    if (!sockets::Start()) throw std::runtime_error("sockets start-up");
    if (loopback == Loopback::IPv6) {
        ListenOnIPv6Loopback();
        return;
    }
    listenFd_ = sockets::NewStreamSocket();
    if (listenFd_ == kNoSocket) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("bind/listen");
    }
    sockets::Length length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because AcceptLoop uses listenFd_ from its first step.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

void ScriptedServer::ListenOnIPv6Loopback() {
    listenFd_ = sockets::NewStreamSocket(AF_INET6);
    if (listenFd_ == kNoSocket) throw std::runtime_error("socket (IPv6)");
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        sockets::Close(listenFd_);
        sockets::End();
        throw std::runtime_error("bind/listen on ::1");
    }
    sockets::Length length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin6_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The acceptor is joined before the workers because it adds to workers_, and the listening socket
// is closed once nobody polls it. A script that has not returned holds the destructor up.
ScriptedServer::~ScriptedServer() {
    stopping_ = true;
    acceptor_.join();
    for (auto& worker : workers_) worker.join();
    sockets::Close(listenFd_);
    sockets::End();
}

void ScriptedServer::AcceptLoop() {
    while (!stopping_) {
        pollfd entry{listenFd_, POLLIN, 0};
        // Gives up after 20 ms so that stopping_ is looked at even when no client comes.
        if (sockets::Poll(&entry, 1, 20) <= 0) continue;
        const SocketHandle fd = sockets::Accept(listenFd_);
        if (fd == kNoSocket) continue;
        // Numbers connections in the order they were accepted; RepliesPerConnection chooses by
        // this number.
        const int index = connections_++;
        workers_.emplace_back([this, fd, index] {
            ServerConnection connection(fd, index, [this](int at, std::string_view bytes) {
                {
                    // Released before the notify, so that a woken AwaitReceived need not wait for
                    // it.
                    const std::lock_guard lock(mutex_);
                    received_.emplace_back(at, std::string(bytes));
                }
                receivedMore_.notify_all();
            });
            // Workers share this one script and may run it at the same time, so state it captures
            // needs its own lock.
            script_(connection);
        });
    }
}
std::string ScriptedServer::Received(int index) const {
    const std::lock_guard lock(mutex_);
    return ReceivedLocked(index);
}

// The caller holds mutex_. A negative index takes the chunks of all connections, in the order they
// were recorded.
std::string ScriptedServer::ReceivedLocked(int index) const {
    std::string all;
    for (const auto& [at, bytes] : received_) {
        if (index < 0 || at == index) all += bytes;
    }
    return all;
}

bool ScriptedServer::AwaitReceived(const std::function<bool(const std::string&)>& done, int index,
                                   std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    // `done` runs with mutex_ held, so it must not call Received. It gets the whole text each
    // time, so a pattern split over two receives is still found.
    return receivedMore_.wait_for(lock, deadline, [&] { return done(ReceivedLocked(index)); });
}

ScriptedServer::Script ScriptedServer::Replies(std::vector<std::string> replies) {
    return [replies = std::move(replies)](ServerConnection& connection) {
        for (const auto& reply : replies) {
            if (connection.ReadRequestHead().empty()) return;
            connection.Send(reply);
        }
        // Returning would destroy the connection and so close it; waiting leaves the first close
        // to the client.
        connection.WaitForClientClose();
    };
}

ScriptedServer::Script ScriptedServer::RepliesPerConnection(std::vector<std::vector<std::string>> replies) {
    return [replies = std::move(replies)](ServerConnection& connection) {
        const auto index = static_cast<std::size_t>(connection.Index());
        // A connection beyond the list is closed without a reply as the script returns.
        if (index >= replies.size()) return;
        Replies(replies[index])(connection);
    };
}

// `cutAt` shortens the first reply only: with 8, "HTTP/1.1 200 OK" goes out as "HTTP/1.1". A value
// past the end sends it whole.
ScriptedServer::Script ScriptedServer::ReplyThen(std::string reply, Ending ending, std::size_t cutAt) {
    return [reply = std::move(reply), ending, cutAt](ServerConnection& connection) {
        if (connection.ReadRequestHead().empty()) return;
        connection.Send(std::string_view(reply).substr(0, cutAt));
        switch (ending) {
            case Ending::AnswerAgain:
                while (!connection.ReadRequestHead().empty()) connection.Send(reply);
                return;
            // Keeps the connection open and silent until the client gives up, for 30 seconds at
            // most.
            case Ending::Stall: connection.WaitForClientClose(std::chrono::seconds(30)); return;
            case Ending::Close: connection.Close(); return;
            case Ending::Reset: connection.Reset(); return;
            case Ending::CloseOnNextRequest:
                // The second request is read in full, then met with a close in place of an answer.
                if (!connection.ReadRequestHead().empty()) connection.Close();
                return;
        }
    };
}

}  // namespace tovrin::test
