// A service that sends ahead on a kept connection: however many fetches
// reuse it, the connection buffers no more than two receives.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "net/Connection.h"
#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "tests/support/ScriptedPeer.h"
#include "base/Exception.h"

namespace tovrin::net {
namespace {

using test::PeerScript;
using test::ScriptedPeer;

TEST(KeptConnectionBufferTest, ServiceSendingAheadCannotGrowTheBufferFetchByFetch) {
    const std::string reply = "HTTP/1.1 204 No Content\r\n\r\n";
    constexpr int kFetches = 12;
    // Far more replies than fetches, all sent at once after the first request.
    std::string ahead;
    while (ahead.size() < (kFetches + 2) * Connection::kReceiveSize) ahead += reply;
    ScriptedPeer peer({PeerScript().AwaitRequest().Deliver(ahead)});
    TIdHTTP http(peer.Factory());
    for (int fetch = 0; fetch < kFetches; ++fetch) {
        SCOPED_TRACE(fetch);
        ASSERT_EQ(http.Get("http://127.0.0.1/ip.php3"), "");
        EXPECT_LE(net::ForTesting::HttpProbe::ConnectionOf(http).BufferedBytes(), 2 * Connection::kReceiveSize);
    }
    EXPECT_EQ(peer.Connections(), 1) << "every fetch reads the next reply on the kept connection";
}

}  // namespace
}  // namespace tovrin::net
