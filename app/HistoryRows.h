#pragma once
// What the history window shows of the records (HistoryRecord.h), apart from
// any window: one row a record, newest first, with how long each address (or
// span without one) lasted, and the plain text "Copy" puts on the clipboard.
// Every text of a record came from the network once and from a file anyone
// may have edited since: each cell is cut to a length a row can show and
// made inert (ui/InertText.h), one line, before any window sees it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/HistoryRecord.h"
#include "ui/InertText.h"

namespace tovrin::app {

// The newest records a window shows: a file grown without bound (or made so)
// still opens in a moment.
inline constexpr std::size_t kShownHistoryRows = 10000;
// Of a record's text, the bytes a cell shows at most; an IPv6 address with
// its zone, or a failure's first sentence, fits.
inline constexpr std::size_t kShownCellBytes = 200;

struct HistoryRow {
    std::string time;     // the local time the record was made
    std::string family;   // "IPv4" or "IPv6"
    std::string address;  // the address (and where it was), or "No address" and why
    std::string lasted;   // until the next record of its family; "now" for the latest

    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

// The rows of `records` (oldest first, as the file holds them), newest
// first. Each cell is text in the program's 8-bit form for `reading`: UTF-8
// for Utf8OrLatin1 (a record that is not UTF-8 is read as Latin-1), the
// bytes as they are for AnsiCodePage.
[[nodiscard]] std::vector<HistoryRow> HistoryRows(const std::vector<HistoryRecord>& records,
                                                  ui::TextReading reading);

// Seconds since 1970 of a UTC time as the records write it,
// "2027-01-04T18:30:00Z"; none for any other text.
[[nodiscard]] std::optional<std::int64_t> HistoryUtcSeconds(std::string_view utcTime);

// A span in its two largest units, the smaller left out when it is 0:
// "2 d 3 h", "3 h 12 min", "5 min 10 s", "45 s".
[[nodiscard]] std::string HowLongText(std::int64_t seconds);

// The rows at `selected` (places in `rows`, in their order), or all of them
// when none is selected: a line each, its cells between tabs, each line
// ended by `lineBreak`.
[[nodiscard]] std::string HistoryCopyText(const std::vector<HistoryRow>& rows,
                                          const std::vector<std::size_t>& selected, std::string_view lineBreak);

// What the window says in place of rows when there are none.
[[nodiscard]] std::string EmptyHistoryText(bool keepHistory);
// What the window says in place of rows when the history's file cannot be
// read: why, as plain text on one line, cut as a cell is.
[[nodiscard]] std::string UnreadableHistoryText(std::string_view why, ui::TextReading reading);

}  // namespace tovrin::app
