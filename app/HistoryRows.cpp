#include "app/HistoryRows.h"

#include <functional>
#include <map>

namespace tovrin::app {
namespace {

constexpr const char* kNoAddress = "No address";

// The start of `text`, at most kShownCellBytes, never cut in the middle of
// a UTF-8 character.
[[nodiscard]] std::string_view Bounded(std::string_view text) {
    if (text.size() <= kShownCellBytes) return text;
    std::size_t end = kShownCellBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

[[nodiscard]] std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// A cell: bounded, inert, on one line (the CR LF that InertText keeps would
// break the row and the copied line).
[[nodiscard]] std::string Cell(std::string_view text, ui::TextReading reading) {
    const bool cut = text.size() > kShownCellBytes;
    ui::InertTextResult inert = ui::InertText(Bounded(text), reading);
    std::string cell = reading == ui::TextReading::Utf8OrLatin1 && !inert.utf8 ? Latin1ToUtf8(inert.text)
                                                                               : std::move(inert.text);
    for (std::size_t at = cell.find("\r\n"); at != std::string::npos; at = cell.find("\r\n", at)) {
        cell.replace(at, 2, " ");
    }
    if (cut) cell += "...";
    return cell;
}

// "2027-01-04T19:30:00+01:00" as "2027-01-04 19:30:00+01:00".
[[nodiscard]] std::string TimeCell(std::string_view localTime, ui::TextReading reading) {
    std::string cell = Cell(localTime, reading);
    if (cell.size() >= 19 && cell[10] == 'T' && cell[4] == '-' && cell[13] == ':') cell[10] = ' ';
    return cell;
}

[[nodiscard]] std::string AddressCell(const HistoryRecord& record, ui::TextReading reading) {
    if (!record.newAddress.empty()) {
        std::string cell = Cell(record.newAddress, reading);
        // Where the address was, when its location was looked up.
        if (!record.note.empty()) cell += " (" + Cell(record.note, reading) + ")";
        return cell;
    }
    if (record.note.empty()) return kNoAddress;
    return std::string(kNoAddress) + ": " + Cell(record.note, reading);
}

[[nodiscard]] std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
[[nodiscard]] std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

[[nodiscard]] bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

[[nodiscard]] int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::int64_t> HistoryUtcSeconds(std::string_view utcTime) {
    // "YYYY-MM-DDTHH:MM:SSZ"
    if (utcTime.size() != 20 || utcTime[4] != '-' || utcTime[7] != '-' || utcTime[10] != 'T' ||
        utcTime[13] != ':' || utcTime[16] != ':' || utcTime[19] != 'Z') {
        return std::nullopt;
    }
    const auto year = Digits(utcTime, 0, 4);
    const auto month = Digits(utcTime, 5, 2);
    const auto day = Digits(utcTime, 8, 2);
    const auto hour = Digits(utcTime, 11, 2);
    const auto minute = Digits(utcTime, 14, 2);
    const auto second = Digits(utcTime, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // 60 for a leap second.
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    return DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::string HowLongText(std::int64_t seconds) {
    const auto two = [](std::int64_t large, const char* largeUnit, std::int64_t small, const char* smallUnit) {
        std::string text = std::to_string(large) + " " + largeUnit;
        if (small != 0) text += " " + std::to_string(small) + " " + smallUnit;
        return text;
    };
    if (seconds < 0) seconds = 0;
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3600) return two(seconds / 60, "min", seconds % 60, "s");
    if (seconds < 86400) return two(seconds / 3600, "h", seconds % 3600 / 60, "min");
    return two(seconds / 86400, "d", seconds % 86400 / 3600, "h");
}

std::vector<HistoryRow> HistoryRows(const std::vector<HistoryRecord>& records, ui::TextReading reading) {
    const std::size_t first = records.size() > kShownHistoryRows ? records.size() - kShownHistoryRows : 0;
    std::vector<HistoryRow> rows;
    rows.reserve(records.size() - first);
    // Walking back from the newest: the time of the record after each, per
    // family (a map: an edited file may give every record a family of its own).
    std::map<std::string, std::optional<std::int64_t>, std::less<>> later;
    for (std::size_t i = records.size(); i-- > first;) {
        const HistoryRecord& record = records[i];
        const std::optional<std::int64_t> seconds = HistoryUtcSeconds(record.utcTime);
        std::string lasted;
        if (const auto next = later.find(record.family); next == later.end()) {
            lasted = "now";
            later.emplace(record.family, seconds);
        } else {
            // A time that cannot be read, or one after the next record's (an
            // edited file, a clock set back), gives no length rather than a wrong one.
            if (seconds && next->second && *next->second >= *seconds) lasted = HowLongText(*next->second - *seconds);
            next->second = seconds;
        }
        rows.push_back({TimeCell(record.localTime, reading), Cell(record.family, reading),
                        AddressCell(record, reading), std::move(lasted)});
    }
    return rows;
}

std::string HistoryCopyText(const std::vector<HistoryRow>& rows, const std::vector<std::size_t>& selected,
                            std::string_view lineBreak) {
    std::string text;
    const auto add = [&](const HistoryRow& row) {
        text += row.time + "\t" + row.family + "\t" + row.address + "\t" + row.lasted;
        text += lineBreak;
    };
    if (selected.empty()) {
        for (const HistoryRow& row : rows) add(row);
    } else {
        for (const std::size_t at : selected) {
            if (at < rows.size()) add(rows[at]);
        }
    }
    return text;
}

std::string UnreadableHistoryText(std::string_view why, ui::TextReading reading) {
    return "The history could not be read: " + Cell(why, reading);
}

std::string EmptyHistoryText(bool keepHistory) {
    std::string text = "No addresses are in the history yet.";
    if (!keepHistory) text += " Keeping a history is off: it can be switched on in \"Settings...\".";
    return text;
}

}  // namespace tovrin::app
