// The list of address services as the settings hold it: REG_MULTI_SZ data
// taken apart into lines, and the one rule for which lines are asked.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ServiceHost.h"
#include "app/ServiceList.h"
#include "settings/RegistryData.h"
#include "settings/RegistryText.h"
#include "tests/support/ScratchStore.h"

namespace tovrin::app {
namespace {

using namespace std::string_literals;
using settings::RegistryData;
using settings::RegistryType;
using Lines = std::vector<std::string>;

// Follows a list of services from its stored bytes to the choice a refresh works with. The bytes
// are first split into lines, then the lines are judged and sorted into usable services and
// reasons for leaving others out, and last the choice is read from a scratch settings store with
// both steps behind it. This helper wraps raw bytes as multi-string data, so a test can hold
// malformed data that a proper writer would not produce.
RegistryData Multi(std::string bytes) { return {RegistryType::MultiString, std::move(bytes)}; }

TEST(ServiceListTest, MultiStringDataComesApartIntoItsLines) {
    struct Case {
        const char* what;
        RegistryData data;
        std::optional<Lines> lines;
    };
    // Characters are two bytes, low byte first, and a NUL character ends a line; an empty line
    // ends the list, so "b" after it is not read. A missing end is forgiven, but an odd byte count
    // or another type gives no list at all, which differs from an empty list. The "s" suffix keeps
    // the NULs inside the literals. MultiStringData has to drop empty lines itself, as one in the
    // middle would cut the list short.
    const Case cases[] = {
        {"two lines", Multi("a\0b\0\0\0c\0\0\0\0\0"s), Lines{"ab", "c"}},
        {"as written", MultiStringData({"ip.example.net", "https://ip.example.org/ip"}),
         Lines{"ip.example.net", "https://ip.example.org/ip"}},
        {"none", Multi("\0\0"s), Lines{}},
        {"no bytes", Multi(""), Lines{}},
        {"past the end of the list", Multi("a\0\0\0\0\0b\0\0\0"s), Lines{"a"}},
        {"without its last NULs", Multi("a\0\0\0b\0"s), Lines{"a", "b"}},
        {"Latin-1 kept, the rest as '?'", Multi("\xe9\0\x3b\x26\0\0\0\0"s), Lines{"\xe9?"}},
        {"half a character", Multi("a\0b"s), std::nullopt},
        {"a lone surrogate, as in a string", Multi("\x00\xd8\0\0\0\0"s), Lines{"?"}},
        {"empty lines left out", MultiStringData({"", "a", "", "b"}), Lines{"a", "b"}},
        {"a plain string", {RegistryType::String, "a\0\0\0"s}, std::nullopt},
        {"a number", settings::DwordData(1), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MultiStringLines(c.data), c.lines) << c.what;
    }
}

TEST(ServiceListTest, UsableLinesAreKeptInOrderAndTheOthersSayWhy) {
    const std::string tooLong = "ip.example.net/" + std::string(kLongestServiceLine, 'a');
    // Blank lines are skipped without a reason but still counted, so the numbers match what the
    // user sees in the setting: the ftp line is the 4th entry and the long one the 6th.
    const ServiceListReading reading = ReadServiceList(
        {"  ip.example.net  ", "", "\t", "ftp://ip.example.net", "https://ip.example.org:8443/ip", tooLong,
         "[::1]:8080"});
    EXPECT_EQ(reading.services, (Lines{"ip.example.net", "https://ip.example.org:8443/ip", "[::1]:8080"}));
    EXPECT_EQ(reading.leftOut,
              (Lines{"Line 4 is not an address service: only http:// and https:// services can be asked",
                     "Line 6 is longer than 2048 characters"}));
}

TEST(ServiceListTest, NoMoreThanSixteenServicesAreAsked) {
    Lines lines;
    for (int i = 1; i <= 18; ++i) lines.push_back("s" + std::to_string(i) + ".example.net");
    const ServiceListReading reading = ReadServiceList(lines);
    // Must hold before back() is called, which is undefined on an empty vector.
    ASSERT_EQ(reading.services.size(), kMostListedServices);
    EXPECT_EQ(reading.services.back(), "s16.example.net");
    EXPECT_EQ(reading.leftOut, (Lines{"Line 17 is past the first 16 services, which are all that are asked",
                                      "Line 18 is past the first 16 services, which are all that are asked"}));
}

// Read at each refresh from the settings: a list with a usable line takes
// the place of the single service (and its pin); any other value leaves it.
TEST(ServiceListTest, AListWithAUsableLineTakesThePlaceOfTheSingleService) {
    const test::ScratchStore store;
    const SettingsLocation location{store.File(), store.ApplicationKey()};
    // Both sources are made once and called again after the store changes, which shows that the
    // values are read at the call and not when the source is built.
    const ServiceHostSource source = ServiceHostFrom(location, "built.in.example");
    const ServiceHostSource source6 =
        ServiceHostFrom(location, "built.in6.example", kServiceHost6Value, kServiceCert6Sha256Value);
    // Planted before the loop, so a list that cannot be used falls back to "single.example" and
    // not to the built-in host.
    store.Plant("", kServiceHostValue, {RegistryType::String, settings::Latin1ToRegistryString("single.example")});
    struct Case {
        const char* what;
        RegistryData list;
        std::string host;
        Lines services;
    };
    // A list with one usable line sets the host and leaves the services empty, so it is handled as
    // a single service. With two or more, the host repeats the first line.
    const Case cases[] = {
        {"two", MultiStringData({"a.example", " ", "b.example"}), "a.example", {"a.example", "b.example"}},
        {"one", MultiStringData({"", "https://a.example/ip"}), "https://a.example/ip", {}},
        {"none usable", MultiStringData({"", "ftp://a.example"}), "single.example", {}},
        {"empty", Multi("\0\0"s), "single.example", {}},
        {"another type", {RegistryType::String, settings::Latin1ToRegistryString("a.example")}, "single.example", {}},
    };
    for (const Case& c : cases) {
        store.Plant("", kServiceHostsValue, c.list);
        const ServiceHostChoice choice = source();
        EXPECT_EQ(choice.host, c.host) << c.what;
        EXPECT_EQ(choice.services, c.services) << c.what;
        // Lines that cannot be used do not make the choice itself a failure.
        EXPECT_EQ(choice.failure, nullptr) << c.what;
        EXPECT_EQ(source6().host, "built.in6.example") << c.what << ": the IPv6 side reads its own list";
    }
    store.Plant("", kServiceHosts6Value, MultiStringData({"[::1]:81", "[::1]:82"}));
    EXPECT_EQ(source6().services, (Lines{"[::1]:81", "[::1]:82"}));
}

}  // namespace
}  // namespace tovrin::app
