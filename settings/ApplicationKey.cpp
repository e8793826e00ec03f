#include "settings/ApplicationKey.h"

namespace tovrin::settings {

std::string ApplicationKeyFor(std::string_view executablePath) {
    std::string_view name = executablePath;
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return "Software\\" + std::string(name);
}

}  // namespace tovrin::settings
