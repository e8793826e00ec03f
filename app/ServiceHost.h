#pragma once
#include <optional>
#include <string>

#include "app/fMain.h"

namespace tovrin::app {

// The name of the value, directly under the application's key, that overrides
// the address service the program was built with ("host" or "host:port").
inline constexpr const char* kServiceHostValue = "ServiceHost";

// Reads the override anew at each refresh, so an edit of the settings file
// takes effect at the next one; without it (or with an empty one) the
// build's service holds. A value of the wrong type or a damaged file fails
// the refresh rather than silently asking another service.
[[nodiscard]] ServiceHostSource ServiceHostFrom(std::optional<SettingsLocation> settings, std::string builtIn);

}  // namespace tovrin::app
