#include "net/CookieDate.h"

#include <algorithm>
#include <cstdint>

#include "base/TextTrim.h"

namespace tovrin::net {
namespace {

using Clock = std::chrono::system_clock;

// Dates are reckoned in whole seconds.
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
constexpr int kSecondsPerHour = kMinutesPerHour * kSecondsPerMinute;
constexpr std::int64_t kSecondsPerDay = 24 * kSecondsPerHour;

constexpr std::string_view kMonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                            "july",    "august",   "september", "october", "november", "december"};

// The fields read so far. Each may be given once: a date naming two years or
// two times is not something to guess at.
struct DateFields {
    std::optional<int> day;
    std::optional<int> month;  // 1 to 12
    std::optional<int> year;
    std::optional<int> secondOfDay;
    std::optional<int> zoneMinutes;  // east of GMT
};

bool SetOnce(std::optional<int>& field, int value) {
    if (field) return false;
    field = value;
    return true;
}

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// No date field needs more than four digits; refusing longer runs keeps every
// value far from overflow whatever a service sends.
std::optional<int> SmallNumber(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "Nov", "NOV" and "November" all name the eleventh month; fewer than three
// letters could not tell June from July.
std::optional<int> MonthNumber(std::string_view word) {
    if (word.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < std::size(kMonthNames); ++i) {
        if (StartsWithIgnoringCase(kMonthNames[i], word)) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

bool ReadNumber(std::string_view digits, DateFields& fields) {
    const auto number = SmallNumber(digits);
    if (!number) return false;
    if (digits.size() == 4) return SetOnce(fields.year, *number);
    if (digits.size() == 3) return false;
    // Every form puts the day before the year, whatever else comes between.
    if (!fields.day) return SetOnce(fields.day, *number);
    return SetOnce(fields.year, *number < 80 ? 2000 + *number : 1900 + *number);
}

bool ReadDatePiece(std::string_view piece, DateFields& fields) {
    if (!piece.empty() && std::all_of(piece.begin(), piece.end(), IsDigit)) return ReadNumber(piece, fields);
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), IsLetter)) return false;
    if (const auto month = MonthNumber(piece)) return SetOnce(fields.month, *month);
    return true;  // a weekday, or a zone name, which counts as GMT
}

// "08:49:37", or "08:49" without seconds.
bool ReadTime(std::string_view text, DateFields& fields) {
    int parts[3] = {0, 0, 0};
    std::size_t count = 0;
    for (;;) {
        const auto colon = text.find(':');
        const auto part = text.substr(0, colon);
        const auto number = part.size() <= 2 ? SmallNumber(part) : std::nullopt;
        if (!number || count == std::size(parts)) return false;
        parts[count++] = *number;
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    // 60 seconds lets a leap second through; it simply rolls into the next minute.
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return false;
    return SetOnce(fields.secondOfDay, parts[0] * kSecondsPerHour + parts[1] * kSecondsPerMinute + parts[2]);
}

// "+0200", "-0130", "+02:00" or "+02".
bool ReadZone(std::string_view text, DateFields& fields) {
    const int sign = text.front() == '-' ? -1 : 1;
    const auto rest = text.substr(1);
    std::string_view hours;
    std::string_view minutes = "00";
    if (rest.size() == 2) {
        hours = rest;
    } else if (rest.size() == 4) {
        hours = rest.substr(0, 2);
        minutes = rest.substr(2);
    } else if (rest.size() == 5 && rest[2] == ':') {
        hours = rest.substr(0, 2);
        minutes = rest.substr(3);
    } else {
        return false;
    }
    const auto h = SmallNumber(hours);
    const auto m = SmallNumber(minutes);
    if (!h || !m || *m > 59) return false;
    return SetOnce(fields.zoneMinutes, sign * (*h * kMinutesPerHour + *m));
}

bool ReadToken(std::string_view token, DateFields& fields) {
    if (token.front() == '+' || token.front() == '-') return ReadZone(token, fields);
    if (token.find(':') != std::string_view::npos) return ReadTime(token, fields);
    // The RFC 850 form joins day, month and year with dashes: "06-Nov-94".
    for (;;) {
        const auto dash = token.find('-');
        if (!ReadDatePiece(token.substr(0, dash), fields)) return false;
        if (dash == std::string_view::npos) return true;
        token.remove_prefix(dash + 1);
    }
}

constexpr bool IsSeparator(char c) noexcept { return IsBlankOrControl(c) || c == ','; }

// Dates far outside the clock's range (year 9999, say) must not overflow its
// tick count; the first and last instants it holds serve for them.
Clock::time_point ClampedInstant(std::int64_t unixSeconds) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    constexpr auto kFirst = duration_cast<seconds>(Clock::time_point::min().time_since_epoch()).count();
    constexpr auto kLast = duration_cast<seconds>(Clock::time_point::max().time_since_epoch()).count();
    if (unixSeconds <= kFirst) return Clock::time_point::min();
    if (unixSeconds >= kLast) return Clock::time_point::max();
    return Clock::time_point(duration_cast<Clock::duration>(seconds(unixSeconds)));
}

std::optional<Clock::time_point> Instant(const DateFields& fields) {
    if (!fields.day || !fields.month || !fields.year) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*fields.year),
                                           std::chrono::month(static_cast<unsigned>(*fields.month)),
                                           std::chrono::day(static_cast<unsigned>(*fields.day))};
    if (!date.ok()) return std::nullopt;  // 31 April, 29 February of a common year
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // A date without a time of day means its midnight.
    const std::int64_t seconds =
        days * kSecondsPerDay + fields.secondOfDay.value_or(0) -
        std::int64_t{kSecondsPerMinute} * fields.zoneMinutes.value_or(0);
    return ClampedInstant(seconds);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text) {
    DateFields fields;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        if (!ReadToken(text.substr(i, end - i), fields)) return std::nullopt;
        i = end;
    }
    return Instant(fields);
}

}  // namespace tovrin::net
