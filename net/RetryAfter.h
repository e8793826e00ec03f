#pragma once
// How long a busy service (a 429 or 503 reply) asks to be left alone: its
// "Retry-After" header, either a number of seconds or an HTTP-date. The
// value comes from the network, so reading it never fails loudly: a value
// that is neither form asks for nothing.
#include <chrono>
#include <optional>
#include <string_view>

namespace tovrin::net {

// No service is passed over for longer, whatever it asks.
inline constexpr std::chrono::seconds kLongestRetryAfter = std::chrono::hours(24);

// The wait `value` asks for, counted from `now` (the moment the reply came),
// at most kLongestRetryAfter: "120" asks for two minutes, an HTTP-date for
// the time until then, and a date already past for none (zero). Blanks around
// the value are allowed; anything else (a sign, a fraction, words) gives none.
[[nodiscard]] std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value,
                                                                  std::chrono::system_clock::time_point now) noexcept;

}  // namespace tovrin::net
