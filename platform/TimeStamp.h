#pragma once
// The time now as ISO 8601 texts, to the second: in UTC, and on the user's
// clock with its offset from UTC.
#include <cstdio>
#include <string>

namespace tovrin::platform {

struct TimeStamps {
    std::string utc;    // "2027-01-04T18:30:00Z"
    std::string local;  // "2027-01-04T19:30:00+01:00"
};

[[nodiscard]] TimeStamps TimeStampsNow();

// A calendar time's text; `offsetMinutes` east of UTC, written "Z" when
// `utc` says so and as "+hh:mm" or "-hh:mm" otherwise.
[[nodiscard]] inline std::string IsoTimeText(int year, int month, int day, int hour, int minute, int second,
                                             bool utc, int offsetMinutes = 0) {
    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                               second);
    if (length < 0) return {};
    std::string result(text, static_cast<std::size_t>(length));
    if (utc) return result + "Z";
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    length = std::snprintf(text, sizeof text, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', magnitude / 60 % 100,
                           magnitude % 60);
    if (length > 0) result.append(text, static_cast<std::size_t>(length));
    return result;
}

}  // namespace tovrin::platform
