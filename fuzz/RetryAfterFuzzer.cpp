// Feeds arbitrary Retry-After values to the reader of a busy service's wait.
// A value gives no wait or one of zero to a day; a value of digits alone
// (blanks around) gives its number of seconds, capped at a day, as a small
// reference reader counts them; a date is read against two instants a
// second apart, and the later one never waits longer.
//
// An input is the value itself.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "net/RetryAfter.h"

namespace {

using std::chrono::seconds;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "retry_after_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// The number of seconds a value of digits alone stands for, capped; none otherwise.
std::optional<seconds> ReferenceSeconds(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    long long count = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        if (count <= tovrin::net::kLongestRetryAfter.count()) count = count * 10 + (c - '0');
    }
    return std::min(seconds(count), tovrin::net::kLongestRetryAfter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    // An instant of our time, whole seconds.
    const std::chrono::system_clock::time_point now{seconds(1'800'000'000)};
    const auto delay = tovrin::net::RetryAfterDelay(value, now);
    if (delay) {
        Check(*delay >= seconds(0), "a wait below zero");
        Check(*delay <= tovrin::net::kLongestRetryAfter, "a wait over a day");
    }
    if (const auto reference = ReferenceSeconds(value)) {
        Check(delay == reference, "seconds read otherwise than the reference reader");
        return 0;
    }
    const auto later = tovrin::net::RetryAfterDelay(value, now + seconds(1));
    Check(later.has_value() == delay.has_value(), "a date read at one instant and not at the next");
    if (delay) Check(*later <= *delay, "a date asks for a longer wait a second later");
    return 0;
}
