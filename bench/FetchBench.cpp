// Times N fetches of the address page through our HTTP client, one after the
// other over the connection it keeps, as the program's refreshes do.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AddressPage.h"
#include "net/IdHTTP.h"
#include "platform/Exception.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s host:port count\n", argv[0]);
        return 2;
    }
    const std::string url = tovrin::app::AddressPageUrl(argv[1]);
    const long count = std::strtol(argv[2], nullptr, 10);
    tovrin::net::TIdHTTP http;
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        for (long i = 0; i < count; ++i) bytes += http.Get(url).size();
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
