#pragma once
// Where the program's settings are kept.
#include <string>

namespace tovrin::app {

// The settings file and the application's key in it (below HKEY_CURRENT_USER).
// On Windows the registry itself: the key, and no file. The file's path is
// the bytes the system takes (UTF-8 by custom): a string, so that the Windows
// program carries no path type and the locale code that comes with it.
struct SettingsLocation {
    std::string file;
    std::string applicationKey;
};

}  // namespace tovrin::app
