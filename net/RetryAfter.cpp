#include "net/RetryAfter.h"

#include <algorithm>

#include "net/CookieDate.h"

namespace tovrin::net {
namespace {

constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

constexpr std::string_view TrimBlanks(std::string_view text) noexcept {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr bool AllDigits(std::string_view text) noexcept {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value,
                                                    std::chrono::system_clock::time_point now) noexcept {
    value = TrimBlanks(value);
    if (AllDigits(value)) {
        // Counting stops at the bound, so no number of digits overflows.
        std::chrono::seconds::rep seconds = 0;
        for (const char digit : value) {
            seconds = std::min<std::chrono::seconds::rep>(seconds * 10 + (digit - '0'), kLongestRetryAfter.count() + 1);
        }
        return std::min(std::chrono::seconds(seconds), kLongestRetryAfter);
    }
    // An HTTP-date is what a cookie's expiry is written as; the date reader
    // takes the three forms HTTP allows and never fails loudly.
    try {
        const auto date = ParseCookieDate(value);
        if (!date) return std::nullopt;
        if (*date <= now) return std::chrono::seconds(0);
        // Both are the clock's own instants, and a date pinned to the clock's
        // last one still leaves a difference the clock can hold.
        if (*date - now >= kLongestRetryAfter) return kLongestRetryAfter;
        return std::chrono::ceil<std::chrono::seconds>(*date - now);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace tovrin::net
