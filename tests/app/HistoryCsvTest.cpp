// The history file's text: records written and read back whole whatever
// they hold, lines that are not records passed over, the bound kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HistoryCsv.h"

namespace tovrin::app {
namespace {

// Checks the history's text form in memory, without touching a file. HistoryCsvLine turns one
// record into one line, ParseHistory turns text back into records and passes over lines that do
// not fit, and TrimHistory shortens a list in place until it keeps the bounds on count and bytes.
// The helper here builds a valid record in which only the new address and the note vary.
HistoryRecord Record(std::string newAddress, std::string note = "") {
    // Filled by position, so the order must follow HistoryRecord's fields. The family has to be
    // one ParseHistory knows, or the line would be passed over.
    return {"2027-01-04T18:30:00Z", "2027-01-04T19:30:00+01:00", "IPv4", "10.0.0.1", std::move(newAddress),
            "http://127.0.0.1:8080/", std::move(note)};
}

TEST(HistoryCsvTest, RecordsComeBackAsTheyWereWritten) {
    // The notes hold what a comma-separated line must quote or keep: commas, quotes, outer blanks
    // and non-ASCII letters. The last row shows that every field but the family and the new
    // address may be empty together.
    const std::vector<HistoryRecord> cases = {
        Record("10.0.0.2"),
        Record("", "HTTP/1.1 500 Oops"),
        Record("", "a, comma"),
        Record("", "\"quoted\" and \"\""),
        Record("", " blanks around "),
        Record("", ","),
        Record("", "Źródło ✓"),
        {"", "", "IPv6", "", "2001:db8::1", "", ""},
    };
    for (const HistoryRecord& record : cases) {
        SCOPED_TRACE(record.note);
        const std::string line = HistoryCsvLine(record);
        ASSERT_TRUE(line.ends_with('\n'));
        // find gives the first line break, so finding it at the end proves there is no other. A
        // second one would split the record when it is read.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        EXPECT_EQ(ParseHistory(line), std::vector<HistoryRecord>{record});
    }
}

TEST(HistoryCsvTest, TextsAreMadeSafeBeforeTheyAreWritten) {
    // Each control character becomes one blank, so CR LF gives two. The literal with a NUL needs
    // its length of 8, or the string would end after "nul". The limit counts bytes: "é" takes two
    // in UTF-8, and with one left it is dropped whole.
    const struct {
        std::string note;
        std::string read;
    } cases[] = {
        {"line\nbreak", "line break"},
        {"cr\r\nlf", "cr  lf"},
        {std::string("nul\0tab\t", 8), "nul tab "},
        {"esc\x1b[31mred\x7f", "esc [31mred "},
        {std::string(600, 'x'), std::string(kHistoryFieldBytes, 'x')},
        // Cut before a character that would not fit whole.
        {std::string(kHistoryFieldBytes - 1, 'x') + "é", std::string(kHistoryFieldBytes - 1, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const auto records = ParseHistory(HistoryCsvLine(Record("", c.note)));
        // ParseHistory passes over lines with control characters, so getting a record back shows
        // the note was cleaned when written.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].note, c.read);
    }
}

TEST(HistoryCsvTest, LinesThatAreNotRecordsArePassedOver) {
    // Seven fields, with the old address and the note empty; the closing comma is what makes the
    // seventh. Adding ",extra" therefore makes eight.
    const std::string good = "2027-01-04T18:30:00Z,2027-01-04T19:30:00+01:00,IPv4,,10.0.0.1,svc,";
    const struct {
        const char* why;
        std::string line;
    } cases[] = {
        {"the header", std::string(kHistoryHeader)},
        {"too few fields", "a,b,IPv4,d,e,f"},
        {"too many fields", good + ",extra"},
        {"an unbalanced quote", "a,b,IPv4,d,e,f,\"open"},
        {"a quote inside a bare field", "a,b,IPv4,d,e\"x,f,g"},
        {"text after a closing quote", "a,b,IPv4,d,\"e\"x,f,g"},
        {"an unknown family", "a,b,IPv5,d,e,f,g"},
        {"a control character", "a,b,IPv4,d,e\x01,f,g"},
        {"binary", std::string("\x00\xff\xfe,\x80,IPv4", 11)},
        {"an overlong line", "a,b,IPv4,d,e,f," + std::string(kHistoryLineBytes, 'g')},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The bad line comes first, so the good record shows that reading picks up again at the
        // next line. An open quote must not run on past its line break, or it would swallow the
        // good line.
        const auto records = ParseHistory(c.line + "\n" + good + "\n");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].newAddress, "10.0.0.1");
    }
}

TEST(HistoryCsvTest, OnlyLinesEndedByALineBreakCount) {
    const std::string first = HistoryCsvLine(Record("10.0.0.2"));
    const std::string second = HistoryCsvLine(Record("10.0.0.3"));
    // All of the second line is there but its line break. Without that the reader cannot tell a
    // finished line from one cut short, so it does not count.
    EXPECT_EQ(ParseHistory(first + second.substr(0, second.size() - 1)).size(), 1u) << "an append cut short";
    EXPECT_EQ(ParseHistory(first + second.substr(0, 20)).size(), 1u);
    // A torn line ended by the next append is not a record, and the one after it is.
    const auto records = ParseHistory(first + second.substr(0, 20) + "\n" + second);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].newAddress, "10.0.0.3");
    // Lines ended CR LF, as an editor may save the file.
    EXPECT_EQ(ParseHistory("x\r\n" + first.substr(0, first.size() - 1) + "\r\n").size(), 1u);
}

TEST(HistoryCsvTest, TheBoundDropsTheOldestFirst) {
    const struct {
        const char* why;
        std::size_t records;
        std::size_t noteBytes;
    } cases[] = {
        {"the count", kHistoryMaxRecords + 25, 0},
        {"the bytes", 4000, kHistoryFieldBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<HistoryRecord> records;
        // The index serves as the new address, which makes each record different, so the
        // comparisons below can tell which ones were kept.
        for (std::size_t i = 0; i < c.records; ++i) records.push_back(Record(std::to_string(i), std::string(c.noteBytes, 'n')));
        std::vector<HistoryRecord> trimmed = records;
        TrimHistory(trimmed);
        // Stops here on an empty list, as back() and front() below would be undefined.
        ASSERT_FALSE(trimmed.empty());
        EXPECT_LE(trimmed.size(), kHistoryMaxRecords);
        EXPECT_LE(HistoryFileText(trimmed).size(), kHistoryMaxBytes);
        EXPECT_EQ(trimmed.back(), records.back()) << "the newest kept";
        // What is kept is the end of the list, so the number dropped is also the index of the
        // oldest record kept: with 25 dropped, the front must be records[25]. At least one must be
        // dropped, or oneMore below would start before records.begin().
        const std::size_t dropped = records.size() - trimmed.size();
        EXPECT_EQ(trimmed.front(), records[dropped]) << "those kept are the newest, in order";
        // No more dropped than needed: one record more would break a bound.
        std::vector<HistoryRecord> oneMore(records.end() - static_cast<std::ptrdiff_t>(trimmed.size() + 1), records.end());
        EXPECT_TRUE(oneMore.size() > kHistoryMaxRecords || HistoryFileText(oneMore).size() > kHistoryMaxBytes);
    }
    std::vector<HistoryRecord> few = {Record("a"), Record("b")};
    TrimHistory(few);
    EXPECT_EQ(few.size(), 2u) << "within the bound nothing goes";
}

}  // namespace
}  // namespace tovrin::app
