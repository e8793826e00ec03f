// Times whole fetches over the in-memory peer, the cost a fuzzer pays per
// input: on one kept connection, on a new connection per fetch, and with a new
// client and peer for every two fetches as the reply fuzzer runs them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/IdHTTP.h"
#include "tests/support/ScriptedPeer.h"
#include "base/Exception.h"

namespace {

using tovrin::net::TIdHTTP;
using tovrin::test::PeerScript;
using tovrin::test::ScriptedPeer;

const std::string kUrl = "http://127.0.0.1/ip.php3";
// The length of 10 counts the eight characters of the address and its CR LF, so it must change
// along with the body.
const std::string kKept = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n10.0.0.1\r\n";
// The Connection: close header rules out reuse, so the next fetch needs a new connection.
const std::string kClosing = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10\r\n\r\n10.0.0.1\r\n";

// Runs one measurement and prints its mean cost per fetch. The clock starts before run is called,
// so the scripts, peer and client that the callable builds and destroys count in the figure.
template <typename Run>
void Time(const char* name, long fetches, Run run) {
    const auto start = std::chrono::steady_clock::now();
    const std::size_t bytes = run();
    const double micros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s fetches=%ld bytes=%zu per_fetch_us=%.2f\n", name, fetches, bytes,
                micros / static_cast<double>(fetches));
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    // Text that is not a number comes out of strtol as 0 and ends here too, which also keeps the
    // divisor in Time above zero.
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s [fetches]\n", argv[0]);
        return 2;
    }
    try {
        Time("one kept connection", count, [&] {
            PeerScript script;
            // One script holds all the request and reply pairs, since the fetches share one
            // connection.
            for (long i = 0; i < count; ++i) script.AwaitRequest().Deliver(kKept);
            ScriptedPeer peer({script});
            // Declared after the peer and so destroyed before it, as the client is built on the
            // peer's factory.
            TIdHTTP http(peer.Factory());
            std::size_t bytes = 0;
            for (long i = 0; i < count; ++i) bytes += http.Get(kUrl).size();
            return bytes;
        });
        Time("a connection per fetch", count, [&] {
            std::vector<PeerScript> scripts(static_cast<std::size_t>(count),
                                            PeerScript().AwaitRequest().Deliver(kClosing));
            ScriptedPeer peer(std::move(scripts));
            TIdHTTP http(peer.Factory());
            std::size_t bytes = 0;
            for (long i = 0; i < count; ++i) bytes += http.Get(kUrl).size();
            return bytes;
        });
        Time("new client and peer per two", count, [&] {
            std::size_t bytes = 0;
            for (long i = 0; i < count; i += 2) {
                // Neither reply asks to close, so the second fetch can reuse the connection, and
                // the cost of building peer and client is spread over two fetches.
                ScriptedPeer peer({PeerScript::Replies({kKept, kKept})});
                TIdHTTP http(peer.Factory());
                bytes += http.Get(kUrl).size();
                bytes += http.Get(kUrl).size();
            }
            return bytes;
        });
    } catch (const tovrin::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        return 1;
    }
    return 0;
}
