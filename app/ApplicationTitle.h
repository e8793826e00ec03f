#pragma once
#include <string>
#include <string_view>

namespace tovrin::app {

// The title the program goes by in the taskbar and in error boxes, from the
// executable's path: the file name up to its first ".", every byte after the
// first in lower case. /opt/TOVRIN.EXE gives "Tovrin", tovrin.beta gives "tovrin".
[[nodiscard]] std::string ApplicationTitleFor(std::string_view executablePath);

}  // namespace tovrin::app
