#include "base/IpAddressText.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrin::platform {
namespace {

using namespace std::string_literals;

TEST(IpAddressTextTest, OneIPv4OrIPv6AddressWithBlanksAround) {
    const struct {
        std::string text;
        bool address;
    } cases[] = {
        // IPv4
        {"198.51.100.23", true},
        {"198.51.100.23\n", true},                // as services end it
        {" \t198.51.100.23\r\n", true},           // blanks on both sides
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"256.0.0.1", false},
        {"198.51.100", false},                    // three fields
        {"198.51.100.23.7", false},
        {"198.51.100.23:80", false},              // a port is not part of an address
        {"198.51.100.23 198.51.100.24", false},   // two addresses
        {"1984.51.100.23", false},                // four digits in a field
        {"198.51.100.23\v", false},               // other control characters are not blanks
        {"198.51.100.23\0"s, false},
        // IPv6, written out and with "::"
        {"2001:db8:85a3:8d3:1319:8a2e:370:7348", true},
        {"2001:DB8::7\r\n", true},                // either case
        {"::", true},
        {"::1", true},
        {"1::", true},
        {"1:2:3:4:5:6:7::", true},                // "::" for a single group
        {"1::2:3:4:5:6:7", true},
        {"::ffff:192.0.2.1", true},               // an IPv4 tail
        {"1:2:3:4:5:6:192.0.2.1", true},
        {"64:ff9b::192.0.2.33", true},
        {"1:2:3:4:5:6:7", false},                 // seven groups
        {"1:2:3:4:5:6:7:8:9", false},             // nine
        {"1:2:3:4::5:6:7:8", false},              // "::" must stand for a group at least
        {"1:2:3:4:5:6:7:192.0.2.1", false},       // nine groups' worth with the tail
        {"1::2::3", false},                       // two gaps
        {":::", false},
        {":1::", false},
        {"1:", false},
        {":1:2:3:4:5:6:7", false},
        {"1:2:3:4:5:6:7:8:", false},
        {"12345::", false},                       // five hex digits in a group
        {"g::1", false},
        {"192.0.2.1::", false},                   // an IPv4 part only at the end
        {"::192.0.2.1:1", false},
        {"::ffff:192.0.2.256", false},
        {"fe80::1%eth0", false},                  // a zone
        {"[2001:db8::1]", false},                 // brackets
        // What an address service's place may send instead
        {"", false},
        {" \r\n", false},
        {"<html><head><title>Hotel WiFi - Sign in</title>", false},
        {"Your IP: 198.51.100.23", false},
        {"localhost", false},
        {"\xe9t\xe9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(IsIpAddressText(c.text), c.address);
    }
}

}  // namespace
}  // namespace tovrin::platform
