#pragma once
// A reply's head as a value: read once, then consulted by the rest of the call.
#include <cstdint>
#include <string>
#include <vector>

#include "net/HeaderList.h"

namespace tovrin::net {

// The status codes that the exchange decides by.
inline constexpr std::int32_t kNoStatusCode = -1;  // the status line holds no readable code
inline constexpr std::int32_t kStatusContinue = 100;
inline constexpr std::int32_t kStatusNoContent = 204;
inline constexpr std::int32_t kStatusNotModified = 304;
inline constexpr std::int32_t kStatusUnauthorized = 401;
inline constexpr std::int32_t kStatusProxyAuthenticationRequired = 407;

// A status code's class is its hundreds, the fraction dropped (-1 is of class 0).
inline constexpr std::int32_t kSuccessClass = 2;
inline constexpr std::int32_t kRedirectionClass = 3;

struct ReplyHead {
    std::string statusLine;  // as received, without its line end
    std::int32_t statusCode = kNoStatusCode;
    HeaderList headers;
    // "Connection" or "Proxy-Connection" asks for the connection to be closed.
    bool asksToClose = false;

    [[nodiscard]] std::int32_t StatusClass() const noexcept { return statusCode / 100; }
    // A redirect of class 3 (304 is no redirect) or any reply with a non-empty
    // "Location"; none is ever followed.
    [[nodiscard]] bool IsRedirect() const;
};

// Reads a head from its status line and its header block, unfolded or as lines.
[[nodiscard]] ReplyHead ParseReplyHead(std::string statusLine, HeaderList headers);
[[nodiscard]] ReplyHead ParseReplyHead(std::string statusLine, const std::vector<std::string>& headerLines);

}  // namespace tovrin::net
