#pragma once
// The HTTP client's cookies: kept in memory for the whole run, filled from the
// "Set-cookie" and "Set-cookie2" lines of every reply and turned into the
// "Cookie" line of every request. Nothing here does any I/O.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::net {

struct Cookie {
    std::string name;
    std::string value;
    std::string path;
    std::string domain;
    std::optional<std::chrono::system_clock::time_point> expiry;  // none: lasts until the program ends
    bool secure = false;

    friend bool operator==(const Cookie&, const Cookie&) = default;
};

class CookieStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // No real address service needs more; a hostile one must not grow the store without end.
    static constexpr std::size_t kMaxCookies = 300;

    // Takes one "Set-cookie" (or, with isSetCookie2, "Set-cookie2") value
    // received from host at now. A cookie whose domain does not fit the host is
    // dropped; one with the domain and name of a stored cookie replaces it.
    // Raises EConvertError for a "Port" member that is not a number and
    // EIdReplyTooLarge when a new cookie would pass kMaxCookies; nothing of
    // that value is stored then.
    void Offer(std::string_view setCookieValue, bool isSetCookie2, std::string_view host, TimePoint now);

    // Drops the cookies that have expired by now, then gives the "Cookie" value
    // for a request to host whose directory is requestDirectory: the cookies
    // that may go there, greatest path first, or empty text when none may.
    [[nodiscard]] std::string CookieHeaderValue(std::string_view host, std::string_view requestDirectory,
                                                TimePoint now);

    [[nodiscard]] const std::vector<Cookie>& Cookies() const noexcept { return cookies_; }

private:
    std::vector<Cookie> cookies_;
};

}  // namespace tovrin::net
