// What is read of a location service's answer and how it is told: the
// shapes of the services the field table names, and hostile answers, each
// either plain bounded text or a reason the location is unknown.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app/LocationAnswer.h"
#include "app/LocationLookup.h"
#include "app/LocationText.h"

namespace tovrin::app {
namespace {

// Nested(3) is "[[[]]]": valid JSON that holds nothing but depth.
std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

struct AnswerCase {
    const char* name;
    std::string body;
    std::string line;  // what the tooltip shows
};

// ReadLocationAnswer gives either fields or a reason, and LocationLine turns both into one line,
// so comparing that line covers reading and telling at once.
TEST(LocationAnswerTest, EachAnswerIsToldAsPlainTextOrAsWhyTheLocationIsUnknown) {
    const std::string bigCity = "{\"city\":\"" + std::string(16 * 1024 * 1024, 'a') + "\"}";
    // The outer object counts as a level: with 32 arrays inside it the answer is 33 deep and
    // refused, while the case with one array fewer is exactly 32 deep and passes.
    const std::string deepInside = "{\"city\":\"Oslo\",\"x\":" + Nested(kLocationAnswerDepth) + "}";
    // A place that repeats the one before it is told once, so "Singapore" three times gives one
    // word. Longer names win over codes, as "regionName" over "region" and "country_name" over
    // "country". A numeric "asn" gets "AS" before it; other numbers are told as JSON writes them,
    // 1e3 as "1000.0", while true and null give nothing. A reported error wins over any place in
    // the same answer, so "Nowhere" is not shown. Line breaks become spaces, and direction marks
    // are shown as escapes.
    const AnswerCase cases[] = {
        {"ipinfo", R"({"ip":"192.0.2.7","city":"Stockholm","region":"Stockholm","country":"SE",
                       "loc":"59.3294,18.0687","org":"AS64500 Example Net","timezone":"Europe/Stockholm"})",
         "Stockholm, SE, AS64500 Example Net"},
        {"ip-api", R"({"status":"success","country":"Sweden","countryCode":"SE","region":"AB",
                       "regionName":"Stockholm County","city":"Stockholm","isp":"Example",
                       "org":"Example Office","as":"AS64500 Example Net","query":"192.0.2.7"})",
         "Stockholm, Stockholm County, Sweden, AS64500 Example Net"},
        {"ipapi.co", R"({"ip":"192.0.2.7","city":"Gothenburg","region":"Vastra Gotaland","country":"SE",
                         "country_name":"Sweden","asn":"AS64500","org":"Example Net"})",
         "Gothenburg, Vastra Gotaland, Sweden, AS64500 Example Net"},
        {"a city state", R"({"city":"Singapore","region":"Singapore","country":"Singapore"})", "Singapore"},
        {"only the network", R"({"org":"AS64501 Office VPN"})", "AS64501 Office VPN"},
        {"the AS number as a number", R"({"country":"Sweden","asn":64500,"org":"Example Net"})",
         "Sweden, AS64500 Example Net"},
        {"numbers where strings go", R"({"city":12,"country":1e3,"region":true,"org":null})", "12, 1000.0"},
        {"markup in a city name", R"({"city":"<b>Stock</b><img src=x onerror=alert(1)>","country":"SE"})",
         "<b>Stock</b><img src=x onerror=alert(1)>, SE"},
        {"line breaks and escapes", R"({"city":"Stock\nholm\r\n\u001b[31m","country":"\t SE "})",
         "Stock holm [31m, SE"},
        {"direction overrides", R"({"city":"\u202Emlohkcots\u200F","country":"SE"})",
         "\\u202Emlohkcots\\u200F, SE"},
        {"a long field cut between characters",
         "{\"city\":\"" + std::string(60, 'x') + "\u00e9\u00e9\u00e9\"}", std::string(60, 'x') + "..."},
        {"objects and arrays where strings go", R"({"city":{"name":"Oslo"},"country":["NO"]})",
         "location unknown: the answer names no place"},
        {"a private address", R"({"ip":"10.0.0.1","bogon":true})", "location unknown: the answer names no place"},
        {"ip-api's failure", R"({"status":"fail","message":"private range","query":"10.0.0.1"})",
         "location unknown: the service says: private range"},
        {"ipapi.co's error", R"({"error":true,"reason":"Reserved IP Address","city":"Nowhere"})",
         "location unknown: the service says: Reserved IP Address"},
        {"ipinfo's error", R"({"error":{"title":"Wrong ip","message":"Please provide a valid IP address"}})",
         "location unknown: the service says: Please provide a valid IP address"},
        {"an array at the top", R"([{"city":"Stockholm"}])", "location unknown: the answer is not a JSON object"},
        {"a string at the top", R"("Stockholm")", "location unknown: the answer is not a JSON object"},
        {"no JSON", "<html>Sign in to the hotel's network</html>", "location unknown: the answer is not JSON"},
        {"empty", "", "location unknown: the answer is not JSON"},
        {"cut short", R"({"city":"Stock)", "location unknown: the answer is not JSON"},
        {"invalid UTF-8", "{\"city\":\"Stock\xff\xfeholm\"}", "location unknown: the answer is not JSON"},
        {"a lone surrogate", R"({"city":"\ud800"})", "location unknown: the answer is not JSON"},
        {"a NUL in a name", std::string("{\"city\":\"Oslo\\u0000Bergen\"}"), "Oslo Bergen"},
        {"as deep as allowed", "{\"city\":\"Oslo\",\"x\":" + Nested(kLocationAnswerDepth - 1) + "}", "Oslo"},
        {"deeper than allowed", deepInside, "location unknown: the answer nests deeper than 32 levels"},
        {"deeply nested at the top", Nested(30000), "location unknown: the answer nests deeper than 32 levels"},
        {"as large as allowed",
         "{\"city\":\"Oslo\",\"pad\":\"" + std::string(kLocationAnswerBytes - 24, ' ') + "\"}", "Oslo"},
        {"16 MiB", bigCity, "location unknown: the answer is larger than 64 KiB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocationLine(ReadLocationAnswer(c.body)), c.line) << c.name;
    }
}

// The reader's size limit includes its last byte: 65536 bytes are read, 65537 are not.
TEST(LocationAnswerTest, TheAnswerAsLargeAsAllowedIsExactlyAtTheLimit) {
    // The text around the padding, {"city":"Oslo","pad":""}, is 24 bytes long, so taking 24 from
    // the limit makes the body exactly as large as allowed.
    const std::string body = "{\"city\":\"Oslo\",\"pad\":\"" + std::string(kLocationAnswerBytes - 24, ' ') + "\"}";
    ASSERT_EQ(body.size(), kLocationAnswerBytes);
    // A space after the closing brace is still valid JSON, so nothing but the size can be the
    // reason for the refusal.
    EXPECT_EQ(LocationLine(ReadLocationAnswer(body + " ")), "location unknown: the answer is larger than 64 KiB");
}

// The title stays as it is, and the location goes on a line of its own after the addresses.
TEST(LocationAnswerTest, TheChangeNoticeEndsWithWhereTheNewAddressIs) {
    const ChangeNoticeText notice{"Public IP address changed", "From 192.0.2.1 to 192.0.2.7"};
    // The fields are given as country, region, city and network but told from the city outwards.
    // The region equals the city here and is left out, which gives "Stockholm, Sweden" and then
    // the network.
    EXPECT_EQ(WithLocation(notice, LocationFields{"Sweden", "Stockholm", "Stockholm", "AS64500 Example Net"}),
              (ChangeNoticeText{"Public IP address changed",
                                "From 192.0.2.1 to 192.0.2.7\nNow: Stockholm, Sweden, AS64500 Example Net"}));
    // A failed lookup does not hold back the notice: the addresses stay, and the reason stands
    // where the place would be.
    EXPECT_EQ(WithLocation(notice, LocationUnknown{"the answer is not JSON"}).body,
              "From 192.0.2.1 to 192.0.2.7\nNow: location unknown: the answer is not JSON");
}

// The expected result is either the URL to ask or the reason that none is asked, held in the same
// variant that LocationUrlFor's result is compared with.
struct UrlCase {
    const char* service;
    const char* address;
    std::variant<std::string, LocationUnknown> url;
};

TEST(LocationAnswerTest, TheAddressTakesThePlaceholdersPlaceAndOnlyUrlsAreAsked) {
    using Url = std::variant<std::string, LocationUnknown>;
    const UrlCase cases[] = {
        {"https://ipinfo.io/json", "192.0.2.7", Url("https://ipinfo.io/json")},
        {" http://127.0.0.1:8080/json/{address}?fields=city ", "192.0.2.7",
         Url("http://127.0.0.1:8080/json/192.0.2.7?fields=city")},
        {"http://127.0.0.1/{address}/{address}", "2001:db8::7", Url("http://127.0.0.1/2001:db8::7/2001:db8::7")},
        {"HTTPS://[::1]:8443/{address}", "10.0.0.1", Url("https://[::1]:8443/10.0.0.1")},
        {"127.0.0.1:8080/json", "10.0.0.1", Url(LocationUnknown{"LocationService is not an http:// or https:// URL"})},
        {"ftp://127.0.0.1/", "10.0.0.1", Url(LocationUnknown{"LocationService is not an http:// or https:// URL"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocationUrlFor(c.service, c.address), c.url) << c.service;
    }
    // Blanks at the ends are dropped, but one inside the URL makes it unusable. Just the kind of
    // result is checked here, not the wording of the reason.
    EXPECT_TRUE(std::holds_alternative<LocationUnknown>(LocationUrlFor("http://127.0.0.1/a b", "10.0.0.1")));
}

}  // namespace
}  // namespace tovrin::app
