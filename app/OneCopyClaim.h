#pragma once
// One copy of Tovrin for the user while the tray icon is on: a second start
// brings the running copy's window to the front and ends with 0, so a start
// at login and a start from the menu leave one window, one icon and every
// notice once. With the icon off copies run side by side, each its own.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/SettingsLocation.h"
#include "ui/OneCopy.h"

namespace tovrin::app {

// The claim's name: the settings key's own name (Software\tovrin gives
// "tovrin"), so that copies under other names, with keys of their own, stay
// apart. Empty for a key without one.
[[nodiscard]] std::string OneCopyName(std::string_view applicationKey);

// Where the claim of the copies that keep their settings in `settingsFile`
// lives: the folder and the name of its lock and socket. In the user's
// runtime folder when there is one (`runtimeFolder`, in a folder of the
// program's, the name marked with `settingsFolderIdentity` so that copies
// with other settings folders stay apart), else beside the settings file.
// On Windows (no file) the mutex's name alone, after the program's own mark.
struct OneCopyPlace {
    std::string folder;
    std::string name;
};
[[nodiscard]] OneCopyPlace OneCopyPlaceFor(const SettingsLocation& settings,
                                           const std::optional<std::string>& runtimeFolder,
                                           std::string_view settingsFolderIdentity);

// With the tray icon switched on in `settings`, claims the one copy (the
// application object must exist); null with it off or without settings.
[[nodiscard]] std::unique_ptr<ui::TOneCopy> ClaimOneCopyWhileTrayed(const std::optional<SettingsLocation>& settings);

}  // namespace tovrin::app
