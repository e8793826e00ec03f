#pragma once
// Expiry dates of cookies. Services write them in any of the three forms that
// HTTP/1.1 allows, and a hostile one may write anything at all, so reading
// never fails loudly: a date that cannot be read simply has no value.
#include <chrono>
#include <optional>
#include <string_view>

namespace tovrin::net {

// Reads "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" or
// "Sun Nov  6 08:49:37 1994", and harmless variants of them: any letter case,
// extra blanks, full or abbreviated month names, a four-digit year with dashes.
// A two-digit year below 80 is 20xx, any other 19xx. A numeric zone such as
// +0200 is honoured; a zone name counts as GMT. Instants beyond what the clock
// can hold are pinned to its first or last instant.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text);

}  // namespace tovrin::net
