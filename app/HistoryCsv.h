#pragma once
// The history file's text: a header line naming the columns, then one line a
// record, comma-separated, a field quoted (its quotes doubled) when it holds
// a comma, a quote or a blank at either end. A record's texts are made
// safe before they are written: no control characters, each field bounded,
// so a line is bounded too and never spans two. The text read back is
// taken as hostile: a line that is not a whole record (the torn end of an
// append cut short, damage, a file of something else) is passed over.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/HistoryRecord.h"

namespace tovrin::app {

inline constexpr std::string_view kHistoryHeader = "utc_time,local_time,family,old,new,service,note";
// The bound the file is kept to: the oldest records go first.
inline constexpr std::size_t kHistoryMaxRecords = 10'000;
inline constexpr std::size_t kHistoryMaxBytes = std::size_t{1} << 20;
// Longest field written; longer texts are cut (the service's URL, a failure's text).
inline constexpr std::size_t kHistoryFieldBytes = 512;
// Longest line a record can take: seven fields, every byte a doubled quote.
inline constexpr std::size_t kHistoryLineBytes = 7 * (2 * kHistoryFieldBytes + 3);

// The field as it is written: control characters made blanks, cut at
// kHistoryFieldBytes (never inside a UTF-8 sequence).
[[nodiscard]] std::string HistoryField(std::string_view text);

// One record's line, its line break included.
[[nodiscard]] std::string HistoryCsvLine(const HistoryRecord& record);

// The record one line holds (without its line break; a CR before it is
// allowed); none for the header or a line that is not a record: a field
// count other than seven, an unbalanced quote, a control character, an
// unknown family, an overlong line.
[[nodiscard]] std::optional<HistoryRecord> ParseHistoryLine(std::string_view line);

// The records of a file's text, oldest first. Only lines that end in a line
// break count: the text after the last one is an append cut short.
[[nodiscard]] std::vector<HistoryRecord> ParseHistory(std::string_view text);

// Drops the oldest records until at most kHistoryMaxRecords remain and the
// file's text (header included) takes at most kHistoryMaxBytes.
void TrimHistory(std::vector<HistoryRecord>& records);

// The whole file's text: the header, then each record's line.
[[nodiscard]] std::string HistoryFileText(std::span<const HistoryRecord> records);

}  // namespace tovrin::app
