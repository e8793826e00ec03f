// Turning the service's host into an address: what counts as an address
// already, and what goes to the system's resolver.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/HostLookup.h"
#include "platform/TcpSocket.h"

namespace tovrin::platform {
namespace {

// The address's bytes lie in memory in network order, the first field first.
std::string Dotted(std::uint32_t address) {
    // Copying the bytes out, rather than shifting the number, gives the same text whatever the
    // machine's byte order.
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

// Both literal tables use this type: the address is dotted text in the IPv4 test and 32 hex digits
// in the IPv6 one.
struct LiteralCase {
    std::string host;
    std::optional<std::string> address;  // none: a name for the resolver
};

// Only the exact word localhost, in either case, counts as an address besides four dotted fields;
// "localhost." and "localhost6" are left to the resolver, and so is the empty string.
TEST(HostLookupTest, LiteralAddressesAndNames) {
    const LiteralCase cases[] = {
        {"LOCALHOST", "127.0.0.1"},
        {"localhost", "127.0.0.1"},
        {"LocalHost", "127.0.0.1"},
        {"10.0.0.1", "10.0.0.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"010.000.001.009", "10.0.1.9"},  // leading zeros are decimal, never octal
        {"10.0.0", std::nullopt},
        {"10.0.0.256", std::nullopt},
        {"10.0.0.1.5", std::nullopt},
        {"10.0.0.1.", std::nullopt},
        {".10.0.0.1", std::nullopt},
        {"10..0.1", std::nullopt},
        {"10.0.0.-1", std::nullopt},
        {"10.0.0.+1", std::nullopt},
        {" 10.0.0.1", std::nullopt},
        {"10.0.0.1 ", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"99999999999999999999.0.0.1", std::nullopt},
        {"localhost.", std::nullopt},
        {"localhost6", std::nullopt},
        {"", std::nullopt},
        {"ipv4.icanhazip.com", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const auto literal = LiteralAddress(c.host);
        // An ASSERT, because the comparison below reads both optionals and must not run when just
        // one of them holds a value.
        ASSERT_EQ(literal.has_value(), c.address.has_value());
        if (literal) {
            EXPECT_EQ(Dotted(*literal), *c.address);
        }
    }
}

TEST(HostLookupTest, DottedQuadNeverReachesTheResolver) {
    // The system resolver reads a leading zero as octal and would answer 127.0.0.8.
    const LookupResult found = LookupHost("127.0.0.010");
    EXPECT_EQ(found.error, 0);
    EXPECT_EQ(Dotted(found.address), "127.0.0.10");
}

TEST(HostLookupTest, NameWithoutAnAddressIsHostNotFound) {
    // A socket starts the sockets library where there is one to start.
    TcpSocket socket;
    ASSERT_EQ(socket.Start().outcome, SocketsStart::Outcome::Started);
    // The .invalid domain is reserved and never resolves, so a working resolver has to report
    // 11001. An unreachable one gives 11002, which says nothing about the name, so the test is
    // skipped.
    const LookupResult found = LookupHost("tovrin-no-such-host.invalid");
    if (found.error == 11002) GTEST_SKIP() << "this machine's resolver cannot be reached";
    EXPECT_EQ(found.error, 11001);
}

}  // namespace
}  // namespace tovrin::platform
