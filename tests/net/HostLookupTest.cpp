// Turning the service's host into an address: what counts as an address
// already, and what goes to the system's resolver.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "net/transport/HostLookup.h"
#include "net/transport/TcpSocket.h"

namespace tovrin::platform {
namespace {

// The address's bytes lie in memory in network order, the first field first.
std::string Dotted(std::uint32_t address) {
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

struct LiteralCase {
    std::string host;
    std::optional<std::string> address;  // none: a name for the resolver
};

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
    const LookupResult found = LookupHost("tovrin-no-such-host.invalid");
    if (found.error == 11002) GTEST_SKIP() << "this machine's resolver cannot be reached";
    EXPECT_EQ(found.error, 11001);
}

// The sixteen bytes as 32 hex digits, the first byte first.
std::string Hex(const IpAddress::IPv6Bytes& bytes) {
    std::string text;
    for (const auto byte : bytes) {
        constexpr const char* kDigits = "0123456789abcdef";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

TEST(HostLookupTest, IPv6LiteralsBareAndBracketed) {
    const LiteralCase cases[] = {
        {"::1", "00000000000000000000000000000001"},
        {"[::1]", "00000000000000000000000000000001"},
        {"localhost", "00000000000000000000000000000001"},
        {"LOCALHOST", "00000000000000000000000000000001"},
        {"::", "00000000000000000000000000000000"},
        {"[2001:db8::1]", "20010db8000000000000000000000001"},
        {"2001:DB8:0:0:0:0:0:1", "20010db8000000000000000000000001"},
        {"2001:db8:1::", "20010db8000100000000000000000000"},
        {"fe80::abcd:12", "fe8000000000000000000000abcd0012"},
        {"::ffff:192.0.2.1", "00000000000000000000ffffc0000201"},
        {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
        {"1:2:3:4:5:6:1.2.3.4", "00010002000300040005000601020304"},
        {"1:2:3:4:5:6:7::8", std::nullopt},  // "::" stands for at least one group
        {"1:2:3:4:5:6:7:8:9", std::nullopt},
        {"1:2:3:4:5:6:7", std::nullopt},
        {"1::2::3", std::nullopt},
        {":::1", std::nullopt},
        {"12345::1", std::nullopt},
        {"g::1", std::nullopt},
        {"::1.2.3.4.5", std::nullopt},
        {"1.2.3.4::", std::nullopt},
        {"::1%eth0", std::nullopt},
        {"[::1", std::nullopt},
        {"::1]", std::nullopt},
        {"[::1]:80", std::nullopt},
        {"[]", std::nullopt},
        {"", std::nullopt},
        {"127.0.0.1", std::nullopt},  // an IPv4 address is not an IPv6 one
        {"ipv6.icanhazip.com", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const auto literal = LiteralIPv6Address(c.host);
        ASSERT_EQ(literal.has_value(), c.address.has_value());
        if (literal) {
            EXPECT_EQ(Hex(*literal), *c.address);
        }
    }
}

TEST(HostLookupTest, EachFamilyLooksUpItsOwnAddress) {
    TcpSocket socket;
    ASSERT_EQ(socket.Start().outcome, SocketsStart::Outcome::Started);
    const AddressLookup v4 = LookupAddress("LocalHost", AddressFamily::IPv4);
    EXPECT_EQ(v4.error, 0);
    EXPECT_EQ(v4.address, IpAddress::V4(LookupHost("localhost").address));
    EXPECT_EQ(Dotted(v4.address.ipv4), "127.0.0.1");
    for (const char* host : {"localhost", "[::1]", "::1"}) {
        SCOPED_TRACE(host);
        const AddressLookup v6 = LookupAddress(host, AddressFamily::IPv6);
        EXPECT_EQ(v6.error, 0);
        EXPECT_EQ(v6.address.family, AddressFamily::IPv6);
        EXPECT_EQ(Hex(v6.address.ipv6), "00000000000000000000000000000001");
    }
    const AddressLookup missing = LookupAddress("tovrin-no-such-host.invalid", AddressFamily::IPv6);
    if (missing.error == 11002) GTEST_SKIP() << "this machine's resolver cannot be reached";
    EXPECT_EQ(missing.error, 11001);
}

}  // namespace
}  // namespace tovrin::platform
