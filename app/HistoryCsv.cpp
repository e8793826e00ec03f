#include "app/HistoryCsv.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/ChangeCommand.h"
#include "app/ChangeNotice.h"

namespace tovrin::app {
namespace {

constexpr std::size_t kFieldCount = 7;

[[nodiscard]] bool IsUtf8Continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Quoted where a reader could otherwise split it or drop its blanks.
[[nodiscard]] bool NeedsQuotes(std::string_view field) noexcept {
    return field.find_first_of(",\"") != std::string_view::npos || (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

void AppendField(std::string& line, std::string_view text) {
    const std::string field = HistoryField(text);
    if (!NeedsQuotes(field)) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// The fields of one line, or none when it is not seven well-formed ones.
[[nodiscard]] std::optional<std::array<std::string, kFieldCount>> SplitFields(std::string_view line) {
    std::array<std::string, kFieldCount> fields;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (true) {
        if (count == kFieldCount) return std::nullopt;
        std::string& field = fields[count++];
        if (pos < line.size() && line[pos] == '"') {
            ++pos;
            while (true) {
                if (pos >= line.size()) return std::nullopt;  // the quote never closes
                const char c = line[pos++];
                if (c != '"') {
                    field += c;
                } else if (pos < line.size() && line[pos] == '"') {
                    field += '"';
                    ++pos;
                } else {
                    break;
                }
            }
            if (pos < line.size() && line[pos] != ',') return std::nullopt;
        } else {
            const std::size_t end = std::min(line.find(',', pos), line.size());
            field.assign(line.substr(pos, end - pos));
            if (field.find('"') != std::string::npos) return std::nullopt;
            pos = end;
        }
        if (pos >= line.size()) break;
        ++pos;  // the comma
    }
    if (count != kFieldCount) return std::nullopt;
    return fields;
}

}  // namespace

std::string HistoryField(std::string_view text) {
    std::size_t length = text.size();
    if (length > kHistoryFieldBytes) {
        length = kHistoryFieldBytes;
        while (length > 0 && IsUtf8Continuation(text[length])) --length;
    }
    std::string field(text.substr(0, length));
    std::replace_if(field.begin(), field.end(), IsControlByte, ' ');
    return field;
}

std::string HistoryCsvLine(const HistoryRecord& record) {
    std::string line;
    bool first = true;
    for (const std::string* text : {&record.utcTime, &record.localTime, &record.family, &record.oldAddress,
                                    &record.newAddress, &record.service, &record.note}) {
        if (!std::exchange(first, false)) line += ',';
        AppendField(line, *text);
    }
    line += '\n';
    return line;
}

std::optional<HistoryRecord> ParseHistoryLine(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kHistoryLineBytes || std::any_of(line.begin(), line.end(), IsControlByte)) return std::nullopt;
    auto fields = SplitFields(line);
    if (!fields) return std::nullopt;
    auto& [utc, local, family, oldAddress, newAddress, service, note] = *fields;
    if (family != kIPv4Family && family != kIPv6Family) return std::nullopt;
    return HistoryRecord{std::move(utc),        std::move(local),   std::move(family), std::move(oldAddress),
                         std::move(newAddress), std::move(service), std::move(note)};
}

std::vector<HistoryRecord> ParseHistory(std::string_view text) {
    std::vector<HistoryRecord> records;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        if (auto record = ParseHistoryLine(text.substr(start, end - start))) records.push_back(std::move(*record));
        start = end + 1;
    }
    return records;
}

void TrimHistory(std::vector<HistoryRecord>& records) {
    std::size_t bytes = kHistoryHeader.size() + 1;
    std::size_t kept = 0;
    // Counted from the newest back, for as long as both bounds hold.
    for (auto it = records.rbegin(); it != records.rend() && kept < kHistoryMaxRecords; ++it) {
        const std::size_t line = HistoryCsvLine(*it).size();
        if (bytes + line > kHistoryMaxBytes) break;
        bytes += line;
        ++kept;
    }
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kept));
}

std::string HistoryFileText(std::span<const HistoryRecord> records) {
    std::string text(kHistoryHeader);
    text += '\n';
    for (const HistoryRecord& record : records) text += HistoryCsvLine(record);
    return text;
}

}  // namespace tovrin::app
