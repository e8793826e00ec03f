// The settings file under $XDG_CONFIG_HOME (SettingsFile.h).
#include "settings/StorePlace.h"

#include "settings/posix/SettingsFile.h"

namespace tovrin::settings {

// With XDG_CONFIG_HOME=/cfg, folder "tovrin" gives "/cfg/tovrin/registry.reg"; none means no
// usable home or not a plain folder name.
std::optional<std::string> StoreFileFor(std::string_view folder) {
    const auto file = SettingsFilePath(folder);
    if (!file) return std::nullopt;
    return file->string();
}

// Views a string literal, so it never dangles; the text is fixed and ignores the folder given to
// StoreFileFor.
std::string_view StorePlaceHelp() noexcept {
    return "They are kept in $XDG_CONFIG_HOME/tovrin/registry.reg\n"
           "(~/.config/tovrin/registry.reg). See tovrin(1).";
}

}  // namespace tovrin::settings
