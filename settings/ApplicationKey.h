#pragma once
// Where the program keeps its settings: a key named after the executable.
#include <string>
#include <string_view>

namespace tovrin::settings {

// "Software\" followed by the executable's file name without its folder and
// without its last extension: /usr/bin/tovrin gives Software\tovrin.
[[nodiscard]] std::string ApplicationKeyFor(std::string_view executablePath);

}  // namespace tovrin::settings
