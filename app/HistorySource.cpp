// Where the windows the menus open find the history: its records and the
// folder of its file.
#include "app/HistoryWindow.h"

#include <exception>
#include <string>

#include "app/HistoryStore.h"
#include "platform/HistoryFile.h"

namespace tovrin::app {

// A file that cannot be read shows as no records: the window then says
// there are none, and the writes tell their own failures in the tray.
std::vector<HistoryRecord> LoadHistoryRecords() {
    try {
        return ReadHistory();
    } catch (const std::exception&) {
        return {};
    }
}

std::string HistoryFolder() {
    const auto file = platform::HistoryFilePath();
    if (!file) return {};
    const std::u8string folder = file->parent_path().u8string();
    return {folder.begin(), folder.end()};
}

}  // namespace tovrin::app
