#pragma once
// How a location is told: one line for the tooltip, under the address, and
// the same line at the end of the change notice.
#include <string>
#include <string_view>

#include "app/ChangeNotice.h"
#include "app/LocationAnswer.h"

namespace tovrin::app {

inline constexpr std::string_view kLocationUnknownPrefix = "location unknown: ";
// Begins the notice's line of the new address's location.
inline constexpr std::string_view kNoticeLocationPrefix = "Now: ";

// "Stockholm, Sweden, AS64500 Example Net": city, region, country and
// network, those the service left out skipped, and a name given twice (a
// city state, ipinfo's capitals as their own region) told once.
[[nodiscard]] std::string PlaceText(const LocationFields& fields);

// The place, or "location unknown: <why>".
[[nodiscard]] std::string LocationLine(const LocationReading& reading);

// The notice with a last line "Now: " and the location line.
[[nodiscard]] ChangeNoticeText WithLocation(ChangeNoticeText notice, const LocationReading& reading);

}  // namespace tovrin::app
