#include "settings/ApplicationKey.h"

#include "base/FileName.h"

namespace tovrin::settings {

std::string ApplicationKeyFor(std::string_view executablePath) {
    std::string_view name = FileNameOf(executablePath);
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return "Software\\" + std::string(name);
}

}  // namespace tovrin::settings
