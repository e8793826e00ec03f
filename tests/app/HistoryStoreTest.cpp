// The history file on the disk of each port, in a scratch folder: records
// appended across runs, the bound kept by a rewrite, a torn end dropped, damaged
// or foreign files read without harm and appended to after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/HistoryStore.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;

// The times, family and service are fixed, so records differ in just the address and the note, and
// comparing those tells them apart.
HistoryRecord Record(std::string newAddress, std::string note = "") {
    return {"2027-01-04T18:30:00Z", "2027-01-04T19:30:00+01:00", "IPv4", "", std::move(newAddress),
            "http://127.0.0.1:8080/", std::move(note)};
}

// The test framework makes a new fixture for each test, so each starts from its own scratch folder
// with no history in it.
class HistoryStoreTest : public ::testing::Test {
protected:
    // In a folder not made yet, as on the first run.
    [[nodiscard]] fs::path File() const { return folder_ / "Tovrin" / "history.csv"; }
    // Read as binary, so that Windows does not turn line breaks into others and the bytes compared
    // are those on the disk. A file that cannot be opened gives an empty text.
    [[nodiscard]] std::string Bytes() const {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The folder is made first because a stream creates a file but no folders. The stream is a
    // temporary that closes at the end of the statement, so the bytes are written out before the
    // next read.
    void Write(const std::string& bytes) const {
        fs::create_directories(File().parent_path());
        std::ofstream(File(), std::ios::binary) << bytes;
    }

private:
    test::ScratchFolder folder_{"history"};
};

TEST_F(HistoryStoreTest, RecordsAppendedInTurnAreReadBackOldestFirst) {
    EXPECT_TRUE(ReadHistory(File()).empty()) << "no file yet";
    EXPECT_FALSE(fs::exists(File().parent_path())) << "reading makes nothing";
    // The second record has no address, and the third has a comma and quotes in its note, which
    // must come back from the CSV unchanged.
    const std::vector<HistoryRecord> records = {Record("10.0.0.1"), Record("", "HTTP/1.1 500 Oops"),
                                                Record("10.0.0.2", "a, \"note\"")};
    for (const HistoryRecord& record : records) AppendToHistory(File(), record);
    EXPECT_EQ(ReadHistory(File()), records);
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.substr(0, bytes.find('\n')), kHistoryHeader) << "the header, once";
    // Searching from 1 passes over the header at the very start, so a second one written by a
    // later append would be found.
    EXPECT_EQ(bytes.find(kHistoryHeader, 1), std::string::npos);
}

TEST_F(HistoryStoreTest, AFileAtItsBoundLosesItsOldestRecords) {
    // Each case meets one bound alone: empty notes keep the first small in bytes, and 1900 records
    // are far below the count allowed, so there the long notes must fill the file.
    const struct {
        const char* why;
        std::size_t records;
        std::size_t noteBytes;
    } cases[] = {
        {"10,000 records", kHistoryMaxRecords, 0},
        {"1 MiB", 1900, kHistoryFieldBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<HistoryRecord> records;
        for (std::size_t i = 0; i < c.records; ++i) records.push_back(Record(std::to_string(i), std::string(c.noteBytes, 'n')));
        // Cut to the bound before writing, so that the file is as full as it may be and a single
        // append has to drop something.
        TrimHistory(records);
        Write(HistoryFileText(records));
        ASSERT_EQ(ReadHistory(File()), records) << "within the bound, as written";

        // The new note is as long as the others, so in the second case the append passes the bound
        // in bytes.
        AppendToHistory(File(), Record("newest", std::string(c.noteBytes, 'n')));
        const auto read = ReadHistory(File());
        EXPECT_LE(read.size(), kHistoryMaxRecords);
        EXPECT_LE(fs::file_size(File()), kHistoryMaxBytes);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back().newAddress, "newest");
        EXPECT_NE(read.front(), records.front()) << "the oldest went";
        // The record before the newest must be the last of the old ones: room is made at the
        // front, not at the end. The addresses are running numbers, so no two records are equal.
        EXPECT_EQ(read[read.size() - 2], records.back()) << "the others stay";
        EXPECT_FALSE(fs::exists(File().string() + ".new")) << "no temporary file left";
    }
}

TEST_F(HistoryStoreTest, ATornLastLineIsPassedOverAndGoesAtTheNextAppend) {
    const std::string whole = HistoryCsvLine(Record("10.0.0.1"));
    const std::string torn = HistoryCsvLine(Record("10.0.0.2"));
    // The cuts leave one byte, part of the line, and all but its last byte. In the last case the
    // fields are all there, yet without its line end the record still counts as torn.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{30}, torn.size() - 1}) {
        SCOPED_TRACE(cut);
        Write(std::string(kHistoryHeader) + "\n" + whole + torn.substr(0, cut));
        EXPECT_EQ(ReadHistory(File()), std::vector<HistoryRecord>{Record("10.0.0.1")});
        // The append must remove the torn piece, or the new record would be joined to it on one
        // line and both would be lost to the reader.
        AppendToHistory(File(), Record("10.0.0.3"));
        EXPECT_EQ(ReadHistory(File()), (std::vector<HistoryRecord>{Record("10.0.0.1"), Record("10.0.0.3")}));
    }
}

TEST_F(HistoryStoreTest, DamagedOrForeignFilesAreReadWithinTheBoundAndAppendedToAfter) {
    std::string binary;
    // 7919 is odd, so each run of 256 steps goes through all byte values, among them NUL, quotes
    // and line breaks.
    for (int i = 0; i < 70'000; ++i) binary += static_cast<char>((i * 7919) % 256);
    std::string huge;
    huge.reserve(50u << 20);
    const std::string line = HistoryCsvLine(Record("10.0.0.9"));
    while (huge.size() < (50u << 20)) huge += line;
    // The whole-record file of 50 MiB can be cut at a line, while the single line of the same size
    // offers no place to cut.
    const struct {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"binary", binary},
        {"a 50 MiB file", huge},
        {"one line of 50 MiB", std::string(50u << 20, 'x')},
        {"too many fields", std::string(kHistoryHeader) + "\n" + std::string(20'000, ',') + "\n"},
        {"unbalanced quotes", std::string(kHistoryHeader) + "\n\"a,b,IPv4,\"\"\n\"\"\"\n"},
        {"no header", line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Write(c.bytes);
        // What is read from such a file is left open; the test asks just that it stays within the
        // count and that a later append is read back last.
        const auto before = ReadHistory(File());
        EXPECT_LE(before.size(), kHistoryMaxRecords);
        AppendToHistory(File(), Record("10.0.0.1"));
        const auto after = ReadHistory(File());
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back(), Record("10.0.0.1"));
        EXPECT_LE(fs::file_size(File()), std::max<std::uintmax_t>(c.bytes.size() + 2 * line.size(), kHistoryMaxBytes));
        // Stricter than the check above, which alone would let a 50 MiB file stay that large. A
        // file small enough to read may grow by two lines at most, which leaves room for more than
        // the new record.
        EXPECT_LE(fs::file_size(File()), c.bytes.size() > kHistoryReadBytes ? kHistoryMaxBytes : c.bytes.size() + 2 * line.size())
            << "a file too large to read is rewritten within the bound";
    }
}

}  // namespace
}  // namespace tovrin::app
