/*
 * Joins a location's fields into one line without repeats, and puts that line, or the reason there
 * is none, at the end of a notice.
 */
#include "app/LocationText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tovrin::app {

std::string PlaceText(const LocationFields& fields) {
    std::string text;
    std::vector<const std::string*> added;
    for (const std::string* part : {&fields.city, &fields.region, &fields.country, &fields.network}) {
        // Only exact repeats are dropped: city "Singapore", region "Singapore" and country "SG"
        // give "Singapore, SG". The separator is added after this test, so a skipped part leaves
        // no stray comma.
        if (part->empty() || std::any_of(added.begin(), added.end(), [&](const auto* a) { return *a == *part; })) continue;
        if (!text.empty()) text += ", ";
        text += *part;
        added.push_back(part);
    }
    return text;
}

std::string LocationLine(const LocationReading& reading) {
    if (const auto* fields = std::get_if<LocationFields>(&reading)) return PlaceText(*fields);
    return std::string(kLocationUnknownPrefix) + std::get<LocationUnknown>(reading).why;
}

ChangeNoticeText WithLocation(ChangeNoticeText notice, const LocationReading& reading) {
    notice.body += "\n";
    notice.body += kNoticeLocationPrefix;
    notice.body += LocationLine(reading);
    return notice;
}

}  // namespace tovrin::app
