#pragma once
// A scripted address service for window tests: answers every request on every
// connection with the current reply, or with an error reply while failing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "tests/support/ScriptedServer.h"

namespace tovrin::test {

class AddressService {
public:
    explicit AddressService(Loopback loopback = Loopback::IPv4)
        : server_([this](ServerConnection& connection) {
              while (!connection.ReadRequestHead().empty()) {
                  std::string reply;
                  {
                      const std::lock_guard lock(mutex_);
                      const std::string closing = askingToClose_ ? "Connection: close\r\n" : "";
                      reply = failing_ ? failingStatusLine_ + "\r\n" + failingHeaders_ + closing + "Content-Length: 0\r\n\r\n"
                                       : "HTTP/1.1 200 OK\r\n" + closing + "Content-Length: " +
                                             std::to_string(body_.size()) + "\r\n\r\n" + body_;
                  }
                  ++requests_;
                  connection.Send(reply);
              }
              {
                  const std::lock_guard lock(mutex_);
                  ++clientCloses_;
              }
              clientClosed_.notify_all();
          }, loopback) {}

    void SetBody(std::string body) {
        const std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }
    // While failing, every request gets "HTTP/1.1 500 Oops", or the status
    // line given, with the header lines given (each ending in CR LF).
    void SetFailing(bool failing, std::string statusLine = "HTTP/1.1 500 Oops", std::string headers = "") {
        const std::lock_guard lock(mutex_);
        failing_ = failing;
        failingStatusLine_ = std::move(statusLine);
        failingHeaders_ = std::move(headers);
    }
    // While asking to close, every reply carries "Connection: close", so the
    // client closes the connection as its fetch ends.
    void SetAskingToClose(bool asking) {
        const std::lock_guard lock(mutex_);
        askingToClose_ = asking;
    }
    // Waits until clients have closed `count` connections in all; false when
    // the deadline passed first.
    [[nodiscard]] bool AwaitClientCloses(int count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return clientClosed_.wait_for(lock, deadline, [&] { return clientCloses_ >= count; });
    }
    [[nodiscard]] int Requests() const { return requests_.load(); }
    [[nodiscard]] std::string Host() const { return server_.HostAndPort(); }
    [[nodiscard]] int Connections() const { return server_.Connections(); }
    // Every byte the clients sent.
    [[nodiscard]] std::string Received() const { return server_.Received(); }

private:
    std::mutex mutex_;
    std::string body_ = "10.0.0.1\n";
    bool failing_ = false;
    std::string failingStatusLine_;
    std::string failingHeaders_;
    bool askingToClose_ = false;
    int clientCloses_ = 0;
    std::condition_variable clientClosed_;
    std::atomic<int> requests_{0};
    ScriptedServer server_;
};

}  // namespace tovrin::test
