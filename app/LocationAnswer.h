#pragma once
// What a location service's answer says of an address: its country, region,
// city and network, read from the JSON object the service sends. Services
// name these fields differently; the names read are listed in one table
// (LocationAnswer.cpp), so that any service using one of them can be named.
// The answer comes from the network: it is bounded in size and depth before
// it is parsed, and each field comes out as one bounded line of plain text.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace tovrin::app {

// Far above any location answer (a few hundred bytes), far below the HTTP
// client's own limit.
inline constexpr std::size_t kLocationAnswerBytes = 64 * 1024;
// Objects and arrays inside one another, the answer's own object counted.
inline constexpr int kLocationAnswerDepth = 32;
// Longest text of one field, in bytes; a longer one is cut, ending in "...".
inline constexpr std::size_t kLocationFieldBytes = 64;

struct LocationFields {
    std::string country;
    std::string region;
    std::string city;
    // The network: "AS64500 Example Net", or whichever part of it the service gives.
    std::string network;
    friend bool operator==(const LocationFields&, const LocationFields&) = default;
};

// Why no location can be told, in a few words for the tooltip.
struct LocationUnknown {
    std::string why;
    friend bool operator==(const LocationUnknown&, const LocationUnknown&) = default;
};

using LocationReading = std::variant<LocationFields, LocationUnknown>;

// Why an answer past kLocationAnswerBytes tells nothing, however it was cut off.
inline constexpr std::string_view kAnswerTooLarge = "the answer is larger than 64 KiB";

// Reads the body of a location service's successful reply. A field whose
// value is a number is shown as the number's text; one whose value is
// true, false, null, an object or an array counts as absent. Unknown when the
// body is too large, nests too deep, is no JSON, is no object, reports an
// error (ip-api's "status": "fail", an "error" member) or names none of the fields.
[[nodiscard]] LocationReading ReadLocationAnswer(std::string_view body);

}  // namespace tovrin::app
