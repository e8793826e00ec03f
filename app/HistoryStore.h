#pragma once
// The history file on the disk (platform/HistoryFile.h for its place and
// locking, HistoryCsv.h for its text): records appended one at a time, each
// on the disk before the call returns, the file kept to its bound, and read
// back for whoever shows it. Copies of the program running at once take
// turns, so no record is lost between them.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "app/HistoryCsv.h"
#include "app/HistoryRecord.h"

namespace tovrin::app {

// The most of the file ever read: the bound and room for a few lines beyond
// it, so that a damaged or foreign file costs no more memory than that.
inline constexpr std::size_t kHistoryReadBytes = kHistoryMaxBytes + 4 * kHistoryLineBytes;

// Appends `record` to the history at `file`, made with its header when
// missing. A file that would go over its bound, is too large to read whole
// or ends in a torn line is rewritten instead, with the newest records that
// fit and without the torn line. Raises
// platform::EHistoryFileError.
void AppendToHistory(const std::filesystem::path& file, const HistoryRecord& record);

// The records of the history at `file`, oldest first; none when there is
// no file yet. Raises platform::EHistoryFileError.
[[nodiscard]] std::vector<HistoryRecord> ReadHistory(const std::filesystem::path& file);
// The same for the user's history file (platform::HistoryFilePath()); none without one.
[[nodiscard]] std::vector<HistoryRecord> ReadHistory();

}  // namespace tovrin::app
