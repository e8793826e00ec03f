// What each way of writing an address service asks for: the request line's
// target and the Host line it sends, or why it cannot be asked.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app/AddressPage.h"
#include "app/AddressServiceUrl.h"
#include "net/UrlParts.h"
#include "tests/support/RaisedBy.h"

namespace tovrin::app {
namespace {

// Feeds written forms of an address service to ReadAddressService, whose result holds either an
// AddressServiceUrl, with a url and a secure flag, or a NotAnAddressService with a reason. For
// accepted values the url goes on through net::SplitUrl, and the request target and Host line it
// yields are compared. For refused values the reason is compared word for word. The last test goes
// through AddressPageUrl, which raises that reason in a message together with the setting's name
// and the value.
TEST(AddressServiceUrlTest, EachFormAsksItsPage) {
    struct Case {
        const char* value;
        const char* target;
        const char* hostLine;
        bool secure;
    };
    const Case cases[] = {
        // Every value written before paths were allowed means what it meant.
        {"ip.example.net", "/ip.php3", "ip.example.net", false},
        {"ip.example.net:8080", "/ip.php3", "ip.example.net:8080", false},
        {"https://ip.example.net", "/ip.php3", "ip.example.net", true},
        {"HTTPS://ip.example.net:8443", "/ip.php3", "ip.example.net:8443", true},
        {"[2001:db8::1]:8080", "/ip.php3", "[2001:db8::1]:8080", false},
        {"[::1]", "/ip.php3", "[::1]", false},
        {"https://[::1]", "/ip.php3", "[::1]", true},
        // A scheme of its own, in either case, and blanks around it.
        {"http://ip.example.net", "/ip.php3", "ip.example.net", false},
        {"  Http://ip.example.net:80  ", "/ip.php3", "ip.example.net", false},
        {"\thttps://ip.example.net:443\r\n", "/ip.php3", "ip.example.net", true},
        // A path is the page; "/" (as a browser shows a site) is the root page.
        {"https://ip.example.net/", "/", "ip.example.net", true},
        {"ip.example.net/ip", "/ip", "ip.example.net", false},
        {"http://ip.example.net:8080/a/b.txt", "/a/b.txt", "ip.example.net:8080", false},
        {"https://ip.example.net/plain?format=text", "/plain?format=text", "ip.example.net", true},
        {"ip.example.net?format=text", "/?format=text", "ip.example.net", false},
        {"https://ip.example.net/ip#top", "/ip", "ip.example.net", true},
        {"https://ip.example.net#top", "/ip.php3", "ip.example.net", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto reading = ReadAddressService(c.value);
        // Must stop the test on failure, since std::get below throws when the other alternative is
        // held. The reason is fetched only when the check fails, which is when the variant holds
        // it.
        ASSERT_TRUE(std::holds_alternative<AddressServiceUrl>(reading))
            << std::get<NotAnAddressService>(reading).reason;
        const AddressServiceUrl& service = std::get<AddressServiceUrl>(reading);
        EXPECT_EQ(service.secure, c.secure);
        // The url is split rather than compared as text, so a row fixes what is asked for and not
        // how the url is spelled.
        const net::UrlParts parts = net::SplitUrl(service.url);
        EXPECT_EQ(parts.Target(), c.target);
        EXPECT_EQ(parts.HostHeader(), c.hostLine);
        EXPECT_EQ(parts.secure, c.secure);
        // IsSecureService takes the raw value, so it has to cope with the same blanks and
        // upper-case schemes as the full reading and agree with it.
        EXPECT_EQ(IsSecureService(c.value), c.secure);
    }
}

TEST(AddressServiceUrlTest, AValueThatNamesNoServiceSaysWhy) {
    struct Case {
        const char* value;
        const char* reason;
    };
    const Case cases[] = {
        {"", "it is empty"},
        {"   ", "it is empty"},
        {"ftp://ip.example.net", "only http:// and https:// services can be asked"},
        {"http://http://ip.example.net", "the port after ':' is missing"},
        {"http://", "it names no host"},
        {"https:///ip", "it names no host"},
        {":8080", "it names no host"},
        {"ip.example.net:", "the port after ':' is missing"},
        {"ip.example.net:0", "the port must be a number from 1 to 65535"},
        {"ip.example.net:65536", "the port must be a number from 1 to 65535"},
        {"ip.example.net:80x", "the port must be a number from 1 to 65535"},
        {"ip.example.net:+80", "the port must be a number from 1 to 65535"},
        {"user:secret@ip.example.net", "a user name or password has no place in it"},
        {"user@ip.example.net", "a user name or password has no place in it"},
        {"ip example.net", "a host name holds only letters, digits, '-', '_' and '.'"},
        {"ip.example.net/a b", "the page's path may not hold blanks or control characters"},
        {"ip.example.net/a\x01" "b", "the page's path may not hold blanks or control characters"},
        {"[2001:db8::1", "the address in [ ] has no closing ]"},
        {"[ip.example.net]:80", "[ ] must hold an IPv6 address"},
        {"[]", "[ ] must hold an IPv6 address"},
        {"[::1]x", "only a port may follow the address in [ ]"},
        {"[::1]:", "the port after ':' is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto reading = ReadAddressService(c.value);
        ASSERT_TRUE(std::holds_alternative<NotAnAddressService>(reading)) << std::get<AddressServiceUrl>(reading).url;
        EXPECT_EQ(std::get<NotAnAddressService>(reading).reason, c.reason);
    }
}

TEST(AddressServiceUrlTest, TheFailureNamesTheValueAndShowsNoControlCharacters) {
    // The blanks around the value are trimmed and the escape byte becomes '?', so a terminal that
    // prints the message does not act on the sequence.
    const auto raised = test::RaisedBy([] { (void)AddressPageUrl(" ftp://h\x1b[2J ", "ServiceHost6"); });
    EXPECT_EQ(raised.message,
              "ServiceHost6: \"ftp://h?[2J\" is not an address service: only http:// and https:// services can be asked");
}

}  // namespace
}  // namespace tovrin::app
