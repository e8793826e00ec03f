// The registry itself: no file, only the program's key.
#include "settings/StorePlace.h"

namespace tovrin::settings {

std::optional<std::string> StoreFileFor(std::string_view /*folder*/) { return std::string(); }

std::string_view StorePlaceHelp() noexcept {
    return "They are kept in HKEY_CURRENT_USER\\Software\\tovrin\n"
           "(the key is named after the program's file).";
}

}  // namespace tovrin::settings
