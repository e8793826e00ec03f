#pragma once
// A scripted address service for window tests: answers every request on every
// connection with the current reply, or with an error reply while failing.
#include <atomic>
#include <mutex>
#include <string>

#include "tests/support/ScriptedServer.h"

namespace tovrin::test {

class AddressService {
public:
    AddressService()
        : server_([this](ServerConnection& connection) {
              while (!connection.ReadRequestHead().empty()) {
                  std::string reply;
                  {
                      const std::lock_guard lock(mutex_);
                      reply = failing_ ? "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"
                                       : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                             "\r\n\r\n" + body_;
                  }
                  ++requests_;
                  connection.Send(reply);
              }
          }) {}

    void SetBody(std::string body) {
        const std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }
    // While failing, every request gets "HTTP/1.1 500 Oops".
    void SetFailing(bool failing) {
        const std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    [[nodiscard]] int Requests() const { return requests_.load(); }
    [[nodiscard]] std::string Host() const { return server_.HostAndPort(); }

private:
    std::mutex mutex_;
    std::string body_ = "10.0.0.1\n";
    bool failing_ = false;
    std::atomic<int> requests_{0};
    ScriptedServer server_;
};

}  // namespace tovrin::test
