// The history window's rows, apart from any window: newest first, how long
// each lasted within its family, spans without an address, and records
// whose texts came from somebody who means harm.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/HistoryRows.h"

namespace tovrin::app {
namespace {

using ui::TextReading;

// The local time is given apart from the UTC one because the rows use each for something else: the
// local text is what a row shows, the UTC text is what lengths are reckoned from.
HistoryRecord Address(const char* utc, const char* local, const char* family, const char* address) {
    return {utc, local, family, "", address, "s", ""};
}

// An empty new address is what makes a record a failure; its note then gives the reason after "No
// address", or nothing when the note is empty too.
HistoryRecord Failure(const char* utc, const char* local, const char* family, const char* note) {
    return {utc, local, family, "", "", "s", note};
}

// A row lasts from its own UTC time to that of the next record with the same family, so a failure
// ends an address's time just as another address does. The last record of each family has no
// successor and reads "now".
TEST(HistoryRowsTest, NewestFirstEachLastingUntilTheNextOfItsFamily) {
    // Oldest first, as the history file holds them. The first IPv4 address runs from 1 January
    // 10:00:00 to the failure on 3 January 13:12:00, which is 2 d 3 h 12 min and shows as "2 d 3
    // h"; the IPv6 record written between them does not end it.
    const std::vector<HistoryRecord> records{
        Address("2027-01-01T10:00:00Z", "2027-01-01T11:00:00+01:00", "IPv4", "203.0.113.7"),
        Address("2027-01-01T10:00:30Z", "2027-01-01T11:00:30+01:00", "IPv6", "2001:db8::1"),
        Failure("2027-01-03T13:12:00Z", "2027-01-03T14:12:00+01:00", "IPv4", "Connection refused"),
        Address("2027-01-03T16:24:45Z", "2027-01-03T17:24:45+01:00", "IPv4", "203.0.113.9"),
        Failure("2027-01-03T16:25:30Z", "2027-01-03T17:25:30+01:00", "IPv6", ""),
        {"2027-01-03T16:25:30Z", "2027-01-03T17:25:30+01:00", "IPv4", "203.0.113.9", "203.0.113.10", "s",
         "Stockholm, SE, AS64500 Example Net"},
    };
    // The local time loses its "T" to a space but keeps its offset. The two records of 16:25:30
    // come in reverse file order, so order goes by place in the file where times are equal. A note
    // beside an address goes in brackets after it, and a failure without a note has no colon.
    const std::vector<HistoryRow> expected{
        {"2027-01-03 17:25:30+01:00", "IPv4", "203.0.113.10 (Stockholm, SE, AS64500 Example Net)", "now"},
        {"2027-01-03 17:25:30+01:00", "IPv6", "No address", "now"},
        {"2027-01-03 17:24:45+01:00", "IPv4", "203.0.113.9", "45 s"},
        {"2027-01-03 14:12:00+01:00", "IPv4", "No address: Connection refused", "3 h 12 min"},
        {"2027-01-01 11:00:30+01:00", "IPv6", "2001:db8::1", "2 d 6 h"},
        {"2027-01-01 11:00:00+01:00", "IPv4", "203.0.113.7", "2 d 3 h"},
    };
    // The texts are plain ASCII, which both readings must show alike.
    for (const TextReading reading : {TextReading::Utf8OrLatin1, TextReading::AnsiCodePage}) {
        EXPECT_EQ(HistoryRows(records, reading), expected);
    }
    EXPECT_TRUE(HistoryRows({}, TextReading::Utf8OrLatin1).empty());
}

// A length needs both times to be readable and in order. When it has none, the row is still shown,
// with an empty cell in place of a guess.
TEST(HistoryRowsTest, ATimeThatCannotBeReadGivesNoLength) {
    // Only the form with "T" and a closing "Z" is read: a space, an offset, 29 February in a
    // common year or an hour of 24 gives no length. Across the leap day, 28 February 23:00 to 1
    // March 00:00 is 25 hours, thus "1 d 1 h".
    const struct {
        const char* earlier;
        const char* later;
        const char* lasted;
    } cases[] = {
        {"2027-01-01T00:00:00Z", "2027-01-01T00:00:00Z", "0 s"},
        {"2024-02-28T23:00:00Z", "2024-03-01T00:00:00Z", "1 d 1 h"},  // a leap year's 29 February
        {"2026-12-31T23:59:59Z", "2027-01-01T00:00:00Z", "1 s"},
        {"2027-01-01T00:00:10Z", "2027-01-01T00:00:00Z", ""},          // a clock set back, an edited file
        {"2027-01-01 00:00:00Z", "2027-01-01T00:00:00Z", ""},
        {"2027-01-01T00:00:00+01:00", "2027-01-01T00:00:00Z", ""},
        {"2027-02-29T00:00:00Z", "2027-03-01T00:00:00Z", ""},
        {"2027-01-01T24:00:00Z", "2027-01-02T00:00:00Z", ""},
        {"", "2027-01-01T00:00:00Z", ""},
        {"2027-01-01T00:00:00Z", "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.earlier) + " " + c.later);
        // The local times are left empty to show that lengths do not depend on them. The later
        // record becomes row 0 and says "now" even when its own time is unreadable, as with "x";
        // the earlier one becomes row 1 and carries the length under test.
        const std::vector<HistoryRow> rows = HistoryRows(
            {Address(c.earlier, "", "IPv4", "10.0.0.1"), Address(c.later, "", "IPv4", "10.0.0.2")},
            TextReading::Utf8OrLatin1);
        ASSERT_EQ(rows.size(), 2U);
        EXPECT_EQ(rows[0].lasted, "now");
        EXPECT_EQ(rows[1].lasted, c.lasted);
    }
}

// Lengths are cut, not rounded, and the second unit is the one directly below the first. 3659
// seconds are 1 h 0 min 59 s: the minutes are zero and left out, and the seconds do not take their
// place. A negative length reads "0 s", and days are the largest unit, however many there are.
TEST(HistoryRowsTest, HowLongInTheTwoLargestUnits) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"},        {45, "45 s"},       {60, "1 min"},         {310, "5 min 10 s"},
        {3600, "1 h"},     {3659, "1 h"},      {11520, "3 h 12 min"}, {86400, "1 d"},
        {183600, "2 d 3 h"}, {86399, "23 h 59 min"}, {-5, "0 s"},
        {400LL * 365 * 86400, "146000 d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(HowLongText(c.seconds), c.text);
    }
}

// What a record holds is shown as text and nothing else, on one line, at a
// length a row can show, however big or strange the file made it.
TEST(HistoryRowsTest, HostileTextsAreShownInertOnOneLineAndCut) {
    const std::string huge(1 << 20, 'x');
    // A CR LF pair becomes one space, while a lone CR or LF is shown as an escape. The override is
    // written as two literals because a hex escape would otherwise swallow the letters "fed". The
    // byte E9 alone is no UTF-8, so the first reading takes it as Latin-1 and gives C3 A9; the
    // code page reading leaves bytes above 7F as they are.
    const struct {
        const char* name;
        std::string note;
        std::string utf8Cell;  // after "No address: "
        std::string ansiCell;
    } cases[] = {
        {"markup", "<b>bold</b> <a href='x'>link</a> &amp;", "<b>bold</b> <a href='x'>link</a> &amp;",
         "<b>bold</b> <a href='x'>link</a> &amp;"},
        {"escape and bell", "a\x1B[31mred\x07", "a\\x1B[31mred\\x07", "a\\x1B[31mred\\x07"},
        {"line breaks", "one\r\ntwo\nthree\rfour", "one two\\x0Athree\\x0Dfour", "one two\\x0Athree\\x0Dfour"},
        {"direction override", "abc\xE2\x80\xAE" "fed", "abc\\u202Efed", "abc\xE2\x80\xAE" "fed"},
        {"not UTF-8", "caf\xE9", "caf\xC3\xA9", "caf\xE9"},
        {"a megabyte", huge, std::string(kShownCellBytes, 'x') + "...", std::string(kShownCellBytes, 'x') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text stands as local time, family and note, so one record shows that each of
        // these cells is treated alike.
        HistoryRecord record{"2027-01-01T00:00:00Z", c.note, c.note, "", "", "s", c.note};
        for (const auto& [reading, cell] : {std::pair{TextReading::Utf8OrLatin1, c.utf8Cell},
                                            std::pair{TextReading::AnsiCodePage, c.ansiCell}}) {
            const std::vector<HistoryRow> rows = HistoryRows({record}, reading);
            ASSERT_EQ(rows.size(), 1U);
            EXPECT_EQ(rows[0].address, "No address: " + cell);
            EXPECT_EQ(rows[0].family, cell);
            EXPECT_EQ(rows[0].time, cell);
            // With an address present, the note moves into the brackets. Address and note are each
            // cut on their own, so a megabyte in one does not push the other out of the cell.
            record.newAddress = c.note;
            EXPECT_EQ(HistoryRows({record}, reading)[0].address, cell + " (" + cell + ")") << "the location beside it";
            // Emptied again so that the second reading also starts from a record without an
            // address.
            record.newAddress.clear();
        }
    }
    // A cut never splits a character: of "x" and 150 two-byte letters, "x" and 99 of them.
    std::string accented = "x";
    // The "x" shifts each letter to an odd offset. With 99 letters the text is 199 bytes; a 100th
    // would make it 201 and pass the limit, so it goes whole instead of leaving half a letter
    // before the dots.
    std::string kept = "x";
    for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";
    for (int i = 0; i < 99; ++i) kept += "\xC3\xA9";
    EXPECT_EQ(HistoryRows({Address("", "", "IPv4", accented.c_str())}, TextReading::Utf8OrLatin1)[0].address,
              kept + "...");
}

// The code points of a UTF-8 text; none when it is not UTF-8.
std::optional<std::vector<char32_t>> CodePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length: C3 begins with 110 and means two bytes,
        // E2 begins with 1110 and means three. A continuation byte in first place gets 0 and is
        // refused below.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The shift leaves just the payload bits of the first byte: 1F for two bytes, 0F for
        // three, 07 for four. For C3 A9 that gives 3, and the loop makes it 3 * 64 + 29 hex = E9
        // hex.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Whatever bytes a file gives, every cell is short, on one line and free of
// anything that acts rather than shows; for Qt, it is UTF-8 without
// direction or invisible format characters.
TEST(HistoryRowsTest, NoRecordMakesACellThatActsOrRunsOn) {
    // A fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 generator(20270104);
    // Random bytes alone would hardly ever form a whole three-byte direction mark or a CR LF pair,
    // so the telling sequences are given ready-made.
    const std::vector<std::string> pieces{"\r",         "\n",         "\r\n",       "\x1B[2J", "\x07",
                                          "\t",         "\x7F",       "\xC2\x85",   "\xE2\x80\xAE", "\xE2\x81\xA6",
                                          "\xEF\xBB\xBF", "\xC3\xA9",   "\xE9",       "\x80",    "<b>",
                                          "&amp;",      "203.0.113.7", "2001:db8::1", "T",        "2027-01-01T00:00:00Z"};
    const auto text = [&] {
        std::string made;
        const std::size_t count = generator() % 120;
        for (std::size_t i = 0; i < count; ++i) {
            // About one piece in four is a single random byte, which also breaks up the sequences
            // around it.
            if (generator() % 4 == 0) {
                made += static_cast<char>(generator() % 256);
            } else {
                made += pieces[generator() % pieces.size()];
            }
        }
        return made;
    };
    std::vector<HistoryRecord> records;
    for (int i = 0; i < 500; ++i) records.push_back({text(), text(), text(), text(), text(), text(), text()});
    // A loose bound: an address cell can hold two texts, each cut on its own, along with the fixed
    // words around them.
    const std::size_t longest = 4 * kShownCellBytes + std::string("No address: ...").size();
    for (const TextReading reading : {TextReading::Utf8OrLatin1, TextReading::AnsiCodePage}) {
        SCOPED_TRACE(reading == TextReading::Utf8OrLatin1 ? "UTF-8" : "ANSI");
        const std::vector<HistoryRow> rows = HistoryRows(records, reading);
        ASSERT_EQ(rows.size(), records.size());
        for (const HistoryRow& row : rows) {
            for (const std::string& cell : {row.time, row.family, row.address, row.lasted}) {
                SCOPED_TRACE(cell);
                EXPECT_LE(cell.size(), longest);
                // Tabs and line breaks fall under this too, and HistoryCopyText relies on that: it
                // parts cells by tabs and rows by line breaks.
                for (const char c : cell) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
                // In the code page reading, bytes above 7F stay as the file gave them, so there is
                // no UTF-8 to check.
                if (reading != TextReading::Utf8OrLatin1) continue;
                const auto points = CodePoints(cell);
                ASSERT_TRUE(points.has_value());
                for (const char32_t point : *points) {
                    // These ranges take in the C1 controls, zero-width characters, line and
                    // paragraph separators, direction marks, overrides and isolates, and the byte
                    // order mark.
                    EXPECT_FALSE((point >= 0x80 && point <= 0x9F) || (point >= 0x200B && point <= 0x200F) ||
                                 (point >= 0x2028 && point <= 0x202E) || (point >= 0x2060 && point <= 0x2069) ||
                                 point == 0xFEFF || point == 0x061C)
                        << std::hex << static_cast<std::uint32_t>(point);
                }
            }
        }
    }
}

TEST(HistoryRowsTest, TheNewestRowsOfAnEndlessFile) {
    // Five more than are shown, all of the same time; the oldest five must fall away.
    std::vector<HistoryRecord> records(kShownHistoryRows + 5, Address("2027-01-01T00:00:00Z", "", "IPv4", "10.0.0.1"));
    records.back().newAddress = "10.0.0.2";
    // With 1000 families in turn, the newest 1000 rows are each the newest of their family and say
    // "now". Row 1000 is the first with a successor in its family, and equal times make that "0
    // s".
    for (std::size_t i = 0; i < records.size(); ++i) records[i].family = "family " + std::to_string(i % 1000);
    const std::vector<HistoryRow> rows = HistoryRows(records, TextReading::Utf8OrLatin1);
    ASSERT_EQ(rows.size(), kShownHistoryRows);
    EXPECT_EQ(rows.front().address, "10.0.0.2");
    EXPECT_EQ(rows[999].lasted, "now");
    EXPECT_EQ(rows[1000].lasted, "0 s");
}

// Each row ends with the given line break, the last one included. An empty selection means all
// rows, and an index past the end, such as 7 among three rows, is passed over.
TEST(HistoryRowsTest, CopyTextIsTheSelectedRowsOrAll) {
    const std::vector<HistoryRow> rows{
        {"2027-01-03 17:25:30+01:00", "IPv4", "203.0.113.10", "now"},
        {"2027-01-03 14:12:00+01:00", "IPv6", "No address: refused", "3 h 12 min"},
        {"2027-01-01 11:00:00+01:00", "IPv4", "203.0.113.7", "2 d 3 h"},
    };
    const std::string lines[] = {"2027-01-03 17:25:30+01:00\tIPv4\t203.0.113.10\tnow",
                                 "2027-01-03 14:12:00+01:00\tIPv6\tNo address: refused\t3 h 12 min",
                                 "2027-01-01 11:00:00+01:00\tIPv4\t203.0.113.7\t2 d 3 h"};
    EXPECT_EQ(HistoryCopyText(rows, {}, "\n"), lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
    EXPECT_EQ(HistoryCopyText(rows, {0, 2}, "\r\n"), lines[0] + "\r\n" + lines[2] + "\r\n");
    EXPECT_EQ(HistoryCopyText(rows, {1, 7}, "\n"), lines[1] + "\n");
    EXPECT_EQ(HistoryCopyText({}, {}, "\n"), "");
}

TEST(HistoryRowsTest, TheEmptyWindowSaysHowToKeepAHistory) {
    EXPECT_EQ(EmptyHistoryText(true), "No addresses are in the history yet.");
    EXPECT_EQ(EmptyHistoryText(false),
              "No addresses are in the history yet. Keeping a history is off: it can be switched on in "
              "\"Settings...\".");
}

}  // namespace
}  // namespace tovrin::app
