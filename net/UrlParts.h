#pragma once
// An http URL taken apart into what the request needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::net {

inline constexpr std::uint16_t kDefaultHttpPort = 80;
inline constexpr std::uint16_t kDefaultHttpsPort = 443;

struct UrlParts {
    std::string host;
    std::uint16_t port = kDefaultHttpPort;
    std::string path = "/";  // the directory, with its trailing slash
    std::string document;    // the file name after the last slash
    std::string params;      // "?" and what follows, without a fragment
    bool secure = false;     // https: the connection is secured by TLS

    // What the request line asks for: path, document and parameters.
    [[nodiscard]] std::string Target() const { return path + document + params; }
    // The "Host" value: the host as written, with the port when it is not
    // the scheme's own (80, or 443 for https).
    [[nodiscard]] std::string HostHeader() const;
};

// Splits "http://host[:port][/path/document][?params][#fragment]"; "https://"
// (in any case) is the same over TLS, on port 443 unless one is given. A port
// that is not a number from 1 to 65535 fails with EConvertError.
[[nodiscard]] UrlParts SplitUrl(std::string_view url);

}  // namespace tovrin::net
