// Feeds arbitrary bytes to the history file's text, both ways. Read as a
// file: every record found has a known family and no control character,
// writes back to text that reads as the same records, and the bound keeps
// the newest of them within its limits. Taken as a record's fields (split at
// NUL bytes, the family made a known one): its line is one line, and reads
// back as the fields made safe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/ChangeNotice.h"
#include "app/HistoryCsv.h"

namespace {

using tovrin::app::HistoryRecord;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "history_csv_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

std::vector<const std::string*> Fields(const HistoryRecord& r) {
    return {&r.utcTime, &r.localTime, &r.family, &r.oldAddress, &r.newAddress, &r.service, &r.note};
}

void ReadAsFile(std::string_view text) {
    std::vector<HistoryRecord> records = tovrin::app::ParseHistory(text);
    bool rewritable = true;
    for (const HistoryRecord& record : records) {
        Check(record.family == "IPv4" || record.family == "IPv6", "a record of an unknown family");
        for (const std::string* field : Fields(record)) {
            Check(std::none_of(field->begin(), field->end(), tovrin::app::IsControlByte), "a control character read");
            rewritable = rewritable && field->size() <= tovrin::app::kHistoryFieldBytes;
        }
    }
    if (rewritable) {
        Check(tovrin::app::ParseHistory(tovrin::app::HistoryFileText(records)) == records,
              "records written back read otherwise");
    }
    if (records.empty()) return;
    const HistoryRecord newest = records.back();
    tovrin::app::TrimHistory(records);
    Check(records.size() <= tovrin::app::kHistoryMaxRecords, "more records than the bound");
    Check(tovrin::app::HistoryFileText(records).size() <= tovrin::app::kHistoryMaxBytes, "more bytes than the bound");
    Check(!records.empty() && records.back() == newest, "the newest record went");
}

void WriteAsRecord(std::string_view input) {
    HistoryRecord record;
    std::vector<std::string*> fields = {&record.utcTime, &record.localTime, &record.family, &record.oldAddress,
                                        &record.newAddress, &record.service, &record.note};
    for (std::string* field : fields) {
        const auto nul = input.find('\0');
        field->assign(input.substr(0, nul));
        input.remove_prefix(nul == std::string_view::npos ? input.size() : nul + 1);
    }
    record.family = record.family.size() % 2 == 0 ? "IPv4" : "IPv6";
    const std::string line = tovrin::app::HistoryCsvLine(record);
    Check(line.size() <= tovrin::app::kHistoryLineBytes + 1, "a line over the bound");
    Check(line.find('\n') == line.size() - 1, "a record's line is not one line");
    const std::vector<HistoryRecord> read = tovrin::app::ParseHistory(line);
    Check(read.size() == 1, "a record's line does not read back");
    const auto readFields = Fields(read.front());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Check(*readFields[i] == tovrin::app::HistoryField(*fields[i]), "a field read back otherwise");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadAsFile(input);
    WriteAsRecord(input);
    return 0;
}
