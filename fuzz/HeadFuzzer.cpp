// Feeds arbitrary bytes, cut into lines as the connection cuts them, to the
// pure readers of a reply head: the header lookup, the fields the exchange
// takes from it, the cookie store with its dates, and the folding of the
// "Cookie" line built from what the store kept. They may turn a head down
// only with our own exceptions.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/CookieDate.h"
#include "net/CookieStore.h"
#include "net/HeaderFolding.h"
#include "net/HeaderList.h"
#include "net/ReplyFields.h"
#include "base/Exception.h"

namespace {

// Lines end at a line feed and lose one carriage return before it.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto lineFeed = text.find('\n');
        std::string_view line = text.substr(0, lineFeed);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lineFeed == std::string_view::npos) break;
        text.remove_prefix(lineFeed + 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin::net;
    std::vector<std::string> lines = Lines(std::string_view(reinterpret_cast<const char*>(data), size));
    if (lines.empty()) return 0;
    const std::string statusLine = std::move(lines.front());
    lines.erase(lines.begin());
    const HeaderList headers(lines);

    (void)StatusCodeOf(statusLine);
    (void)ContentLengthOf(headers);
    (void)IsChunked(headers);
    (void)AsksToClose(headers);
    (void)headers.ValueOrEmpty("Location");
    for (const auto& challenge : headers.Values("WWW-Authenticate")) (void)NamesBasicScheme(challenge);
    try {
        CheckContentRange(headers);
    } catch (const tovrin::Exception&) {
    }
    for (const auto& line : lines) {
        (void)ChunkSizeOf(line);
        (void)ParseCookieDate(line);
    }

    const auto now = std::chrono::system_clock::now();
    for (const std::string_view host : {"ip.example.net", "10.0.0.1"}) {
        CookieStore store;
        for (const bool isSetCookie2 : {false, true}) {
            for (const auto& value : headers.Values(isSetCookie2 ? "Set-cookie2" : "Set-cookie")) {
                try {
                    store.Offer(value, isSetCookie2, host, now);
                } catch (const tovrin::Exception&) {
                }
            }
        }
        if (store.Cookies().size() > CookieStore::kMaxCookies) std::abort();
        for (const bool overTls : {false, true}) {
            const std::string cookies = store.CookieHeaderValue(host, "/", overTls, now);
            // The "Cookie" line stays bounded and can never split the request head.
            if (cookies.size() > CookieStore::kMaxCookieHeaderBytes) std::abort();
            if (cookies.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
            if (!cookies.empty()) (void)FoldHeaderLine("Cookie: " + cookies);
        }
    }

    // Taken together, twice so that the second reply is known again, the
    // values leave the store as the same values offered one by one do.
    const std::vector<std::string> setCookies = headers.Values("Set-cookie");
    const std::vector<std::string> setCookies2 = headers.Values("Set-cookie2");
    std::vector<CookieStore::OfferedValue> values;
    for (const auto& value : setCookies) values.push_back({value, false});
    for (const auto& value : setCookies2) values.push_back({value, true});
    CookieStore together;
    CookieStore oneByOne;
    for (const auto at : {now, now + std::chrono::seconds(1), now + std::chrono::hours(2)}) {
        bool raisedTogether = false;
        bool raisedOneByOne = false;
        try {
            together.OfferAll(values, "ip.example.net", at);
        } catch (const tovrin::Exception&) {
            raisedTogether = true;
        }
        try {
            for (const auto& value : values) oneByOne.Offer(value.value, value.isSetCookie2, "ip.example.net", at);
        } catch (const tovrin::Exception&) {
            raisedOneByOne = true;
        }
        if (raisedTogether != raisedOneByOne || together.Cookies() != oneByOne.Cookies()) std::abort();
        if (together.CookieHeaderValue("ip.example.net", "/", false, at) !=
            oneByOne.CookieHeaderValue("ip.example.net", "/", false, at)) {
            std::abort();
        }
    }
    return 0;
}
