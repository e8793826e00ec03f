#pragma once
// The address services asked in turn (ServiceHosts, ServiceHosts6): a
// REG_MULTI_SZ under the application's key, one service a line, each in a
// form ServiceHost takes (AddressServiceUrl.h). Lines that are no address
// service are left out, and so are empty ones; a list with no usable line
// is as none, and the single service (ServiceHost, ServiceHost6) holds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/SettingsLocation.h"
#include "settings/RegistryData.h"

namespace tovrin::settings {
class SettingsStore;
}

namespace tovrin::app {

// Bounds against a runaway list: no refresh asks more services, and no
// address service needs a longer line.
inline constexpr std::size_t kMostListedServices = 16;
inline constexpr std::size_t kLongestServiceLine = 2048;

// The lines of REG_MULTI_SZ data, as the program's 8-bit text (as
// ReadString gives a REG_SZ's); none for data of another type or data that
// ends in half a character.
[[nodiscard]] std::optional<std::vector<std::string>> MultiStringLines(const settings::RegistryData& data);
// REG_MULTI_SZ data holding `lines`, for whoever writes the list. A line
// must hold no NUL; empty lines are left out, as the data cannot hold them
// (an empty line would end the list).
[[nodiscard]] settings::RegistryData MultiStringData(const std::vector<std::string>& lines);

struct ServiceListReading {
    // The usable lines, blanks around them cut, in their order: at most
    // kMostListedServices.
    std::vector<std::string> services;
    // Why each other line that is not empty is left out, one sentence each
    // naming its line ("Line 2 is not an address service: ..."), for an
    // editor of the list to show.
    std::vector<std::string> leftOut;
};

// The one rule for what of a list is asked, for the refreshes and for the
// settings window alike.
[[nodiscard]] ServiceListReading ReadServiceList(const std::vector<std::string>& lines);

// The usable services of the list `valueName` (kServiceHostsValue or
// kServiceHosts6Value) as the settings hold it now; empty when the value is
// missing, of another type or without a usable line, or when the settings
// cannot be read (what then holds is up to the caller).
[[nodiscard]] std::vector<std::string> ListedServices(const SettingsLocation& settings, std::string_view valueName);
// The same from an open store; a damaged or unreadable file raises as its
// reads do, so that the caller can tell it from a value that is not a list.
[[nodiscard]] std::vector<std::string> ListedServices(const settings::SettingsStore& store, std::string_view valueName);

}  // namespace tovrin::app
