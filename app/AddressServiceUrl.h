#pragma once
// What a user may write for an address service (the ServiceHost and
// ServiceHost6 values): a URL of the page whose body is the address, in any
// of the forms below, blanks around it cut.
//   host            host:port            [address]:port       [address]
//   http://host...  https://host...      (either scheme in any case)
//   ...then a path: /ip, /, /plain?format=text
// Without a path the page is kAddressPagePath, so every value that named only
// a host (and port) keeps asking what it asked. Nothing is looked up here:
// this only reads the text.
#include <string>
#include <string_view>
#include <variant>

namespace tovrin::app {

inline constexpr std::string_view kAddressPagePath = "/ip.php3";

struct AddressServiceUrl {
    std::string url;  // "http://host[:port]/path" or "https://...", for the HTTP client
    bool secure = false;
};

// Why a value is not an address service, in words for the user.
struct NotAnAddressService {
    std::string reason;
};

using AddressServiceReading = std::variant<AddressServiceUrl, NotAnAddressService>;

[[nodiscard]] AddressServiceReading ReadAddressService(std::string_view value);

// The message of a value that is not an address service: it names the
// value's name and its text (control characters shown as '?').
[[nodiscard]] std::string NotAnAddressServiceMessage(std::string_view valueName, std::string_view value,
                                                     std::string_view reason);

}  // namespace tovrin::app
