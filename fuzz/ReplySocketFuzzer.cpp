// Feeds arbitrary bytes to the HTTP client as the address service's reply,
// over the real TCP socket: the slow companion of reply_fuzzer, which runs
// on the in-memory peer and cuts replies in every way. A loopback listener
// serves the input to every connection the client opens, then closes, so that
// no reply can keep a fetch waiting. Two fetches run per
// input on one client, so that whatever the first leaves behind (a kept
// connection with bytes waiting, cookies, a Basic challenge) meets the second.
// Each fetch must end with a body or one of our exceptions: any other
// exception, a crash or a hang is a finding.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/AddressPage.h"
#include "net/IdHTTP.h"
#include "net/UrlParts.h"
#include "base/Exception.h"

namespace {

class LoopbackService {
public:
    LoopbackService() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        port_ = ntohs(address.sin_port);
        // Lives as long as the process; the fuzzer ends it with exit().
        std::thread([this] { Run(); }).detach();
    }

    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }

    void Serve(std::string_view reply) {
        const std::lock_guard lock(mutex_);
        reply_.assign(reply);
    }

private:
    void Run() {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string reply;
            {
                const std::lock_guard lock(mutex_);
                reply = reply_;
            }
            // A client that stops reading must not hold the next input up for long.
            const timeval limit{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ReadRequestHead(fd);
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    // Up to the empty line, so that closing afterwards is an orderly close
    // and not a reset over unread request bytes.
    static void ReadRequestHead(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::string reply_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LoopbackService& service = *new LoopbackService;
    static const std::string url = tovrin::app::AddressPageUrl("127.0.0.1:" + std::to_string(service.Port()));

    service.Serve(std::string_view(reinterpret_cast<const char*>(data), size));
    tovrin::net::TIdHTTP http;
    for (int fetch = 0; fetch < 2; ++fetch) {
        try {
            const std::string body = http.Get(url);
            // A body can only be made of bytes that were served.
            if (body.size() > size) std::abort();
        } catch (const tovrin::Exception&) {
            // Every way a reply can fail ends here, with a message for the user.
        }
    }
    return 0;
}
