#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/CertificatePin.h"
#include "app/ServiceHostChoice.h"
#include "app/SettingsLocation.h"

namespace tovrin::app {

// The name of the value, directly under the application's key, that overrides
// the address service the program was built with ("host" or "host:port").
inline constexpr const char* kServiceHostValue = "ServiceHost";
// The same for the IPv6 address service ("host", "host:port" or
// "[address]:port"), asked only while ShowIPv6 is on.
inline constexpr const char* kServiceHost6Value = "ServiceHost6";
// Address services asked in turn, one URL a line (REG_MULTI_SZ); when set,
// they take the place of ServiceHost (and ServiceHost6 for the IPv6 side).
inline constexpr const char* kServiceHostsValue = "ServiceHosts";
inline constexpr const char* kServiceHosts6Value = "ServiceHosts6";
// The service asked where a new address is: a URL that answers JSON.
inline constexpr const char* kLocationServiceValue = "LocationService";

// Reads the override anew at each refresh, so an edit of the settings file
// takes effect at the next one; without it (or with an empty one) the
// build's service holds.
//
// Reading it must never stop the program's one job. When the file cannot be
// read or parsed, or the value is not a string, the refresh asks the service
// read last in this run, else the build's. A damaged or unreadable file is not
// reported here (the window's restore reports it at every show, and nothing
// writes the file); a value of the wrong type is reported once, by the first
// refresh that meets it, and again only after it has been read well since.
// `valueName` is the value read: kServiceHostValue or kServiceHost6Value;
// `pinValueName` the value of its pinned certificate, read with it and
// remembered with it (CertificatePin.h).
//
// The list of the same side (kServiceHostsValue for kServiceHostValue,
// kServiceHosts6Value for kServiceHost6Value), read first, takes the place of both when it holds a usable line (ServiceList.h):
// its services are checked against the trusted roots, never the pin, which
// belongs to the single service. A damaged or unreadable file keeps the list
// read last as it keeps the single service.
[[nodiscard]] ServiceHostSource ServiceHostFrom(std::optional<SettingsLocation> settings, std::string builtIn,
                                                std::string_view valueName = kServiceHostValue,
                                                const char* pinValueName = kServiceCertSha256Value);

}  // namespace tovrin::app
