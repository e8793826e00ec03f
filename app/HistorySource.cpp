// Where the windows the menus open find the history: its records and the
// folder of its file.
#include "app/HistoryWindow.h"

#include <string>

#include "app/HistoryStore.h"
#include "platform/HistoryFile.h"

namespace tovrin::app {

// Raises as the store's reading does: the window then says why.
std::vector<HistoryRecord> LoadHistoryRecords() { return ReadHistory(); }

std::string HistoryFolder() {
    const auto file = platform::HistoryFilePath();
    if (!file) return {};
    const std::u8string folder = file->parent_path().u8string();
    return {folder.begin(), folder.end()};
}

}  // namespace tovrin::app
