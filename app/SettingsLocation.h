#pragma once
// Where the program's settings are kept.
#include <filesystem>
#include <string>

namespace tovrin::app {

// The settings file and the application's key in it (below HKEY_CURRENT_USER).
// On Windows the registry itself: the key, and no file.
struct SettingsLocation {
    std::filesystem::path file;
    std::string applicationKey;
};

}  // namespace tovrin::app
