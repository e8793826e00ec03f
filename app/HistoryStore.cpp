#include "app/HistoryStore.h"

#include <string>
#include <system_error>
#include <string_view>

#include "platform/HistoryFile.h"

namespace tovrin::app {
namespace {

// The complete lines of a file's end: where its start was left out, the
// first line may be the end of one, and goes too.
std::string_view WholeLines(const platform::FileTail& tail) {
    std::string_view text = tail.bytes;
    if (tail.cut) {
        const auto firstBreak = text.find('\n');
        text.remove_prefix(firstBreak == std::string_view::npos ? text.size() : firstBreak + 1);
    }
    return text;
}

}  // namespace

void AppendToHistory(const std::filesystem::path& file, const HistoryRecord& record) {
    platform::WithHistoryLocked(file, [&] {
        const platform::FileTail tail = platform::ReadFileTail(file, kHistoryReadBytes);
        const std::string line = HistoryCsvLine(record);
        std::vector<HistoryRecord> records = ParseHistory(WholeLines(tail));
        // Appended where the file is within its bound and ends in a whole
        // line; rewritten otherwise, so that the torn end of an append cut
        // short (which may look like a record cut in the middle of a field)
        // goes rather than becoming one.
        const bool whole = tail.bytes.empty() || tail.bytes.back() == '\n';
        if (!tail.cut && whole && tail.bytes.size() + line.size() <= kHistoryMaxBytes &&
            records.size() < kHistoryMaxRecords) {
            platform::AppendSynced(file, tail.bytes.empty() ? std::string(kHistoryHeader) + "\n" + line : line);
            return;
        }
        records.push_back(record);
        TrimHistory(records);
        platform::ReplaceSynced(file, HistoryFileText(records));
    });
}

std::vector<HistoryRecord> ReadHistory(const std::filesystem::path& file) {
    std::vector<HistoryRecord> records;
    // Reading makes nothing: no history yet, no folder for it.
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return records;
    platform::WithHistoryLocked(file, [&] {
        records = ParseHistory(WholeLines(platform::ReadFileTail(file, kHistoryReadBytes)));
    });
    TrimHistory(records);
    return records;
}

std::vector<HistoryRecord> ReadHistory() {
    const auto file = platform::HistoryFilePath();
    if (!file) return {};
    return ReadHistory(*file);
}

}  // namespace tovrin::app
