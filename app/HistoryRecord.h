#pragma once
// One line of the history of addresses: an address seen (the first of a run,
// or a change from the one before), or a span without one, which starts at
// the first failed refresh and ends at the next address.
#include <string>

namespace tovrin::app {

struct HistoryRecord {
    std::string utcTime;    // ISO 8601, "2027-01-04T18:30:00Z"
    std::string localTime;  // ISO 8601 with the offset, "2027-01-04T19:30:00+01:00"
    std::string family;     // "IPv4" or "IPv6"
    std::string oldAddress;  // empty for the first address of a run
    std::string newAddress;  // empty for a span without an address
    std::string service;     // the service that answered, or that failed
    std::string note;        // the failure's text, the location, or empty
    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

}  // namespace tovrin::app
