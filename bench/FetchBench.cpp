// Times N fetches of the address page through our HTTP client, one after the
// other over the connection it keeps, as the program's refreshes do; with
// --new-connection-each, each fetch through a client of its own, as the
// program's first fetch is made (a new connection, and over https a full
// handshake with TLS settings loaded afresh and no session to resume).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/AddressPage.h"
#include "net/IdHTTP.h"
#include "base/Exception.h"

int main(int argc, char** argv) {
    const bool newConnectionEach = argc == 4 && std::string_view(argv[3]) == "--new-connection-each";
    if (argc != 3 && !newConnectionEach) {
        std::fprintf(stderr, "usage: %s [https://]host:port count [--new-connection-each]\n", argv[0]);
        return 2;
    }
    const std::string url = tovrin::app::AddressPageUrl(argv[1]);
    const long count = std::strtol(argv[2], nullptr, 10);
    auto http = std::make_unique<tovrin::net::TIdHTTP>();
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        for (long i = 0; i < count; ++i) {
            if (newConnectionEach && i > 0) {
                http.reset();  // the connection closed before the next is opened
                http = std::make_unique<tovrin::net::TIdHTTP>();
            }
            bytes += http->Get(url).size();
        }
    } catch (const tovrin::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        return 1;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double micros = std::chrono::duration<double, std::micro>(elapsed).count();
    std::printf("fetches=%ld bytes=%zu total_us=%.0f per_fetch_us=%.2f\n", count, bytes, micros,
                micros / static_cast<double>(count));
    return 0;
}
