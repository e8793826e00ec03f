// Where the windows the menus open find the history: its records and the
// folder of its file.
#include "app/HistoryWindow.h"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tovrin::app {

// Reads the history's file, once it is kept; none until then.
std::vector<HistoryRecord> LoadHistoryRecords() { return {}; }

#ifdef _WIN32
// %LOCALAPPDATA%\Tovrin: the user's own, never roaming to other machines.
std::string HistoryFolder() {
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size);
    if (length == 0 || length >= size) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(length), utf8.data(), bytes, nullptr, nullptr);
    return utf8 + "\\Tovrin";
}
#else
// $XDG_STATE_HOME/tovrin, or ~/.local/state/tovrin when it is unset, empty
// or (as the XDG rules want) not absolute.
std::string HistoryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/tovrin";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/state/tovrin";
}
#endif

}  // namespace tovrin::app
