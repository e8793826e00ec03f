// The multi-line text box on every port, with its real widget: it gives back
// exactly the bytes it was given, however long or odd, and stays editable,
// while its widget only ever holds the leading part of a long text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/IdHTTP.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "tests/support/NativeWidgets.h"
#include "tests/support/PumpUntil.h"

namespace tovrin::ui {
namespace {

constexpr std::size_t kShown = TMemo::kMaxShownBytes;
constexpr std::size_t kBodyLimit = net::TIdHTTP::kMaxBodyBytes;

std::string Repeat(std::string_view unit, std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) text.append(unit.substr(0, size - text.size()));
    return text;
}

// Compares without printing megabytes: the size and the first differing byte.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << "got " << actual.size() << " bytes, expected " << expected.size()
                                       << "; first difference at byte " << at;
}

class MemoTest : public testing::Test {
protected:
    MemoTest() { form.Show(); }

    TForm form;
    TMemo memo{form, {0, 0, 97, 19}, 13, 96};
};

struct TextCase {
    const char* what;
    std::string set;       // handed to SetText
    std::string expected;  // what Text() gives back
};

std::vector<TextCase> TextCases() {
    const std::string words = Repeat("10.0.0.1 ", kBodyLimit);
    const std::string solid = Repeat("x", kBodyLimit);
    const std::string crlfLines = Repeat("1\r\n", kBodyLimit);
    const std::string lfLines = Repeat("\n", kBodyLimit);
    std::string cutInCrLf = Repeat("x", kShown - 1) + "\r\n" + Repeat("y", 10);
    std::string odd = Repeat("\r\r\n\n\t\x01\x7f\x80\xa0\xe9\xff \r", 3 * kShown);
    std::string lateNul = Repeat("x", 2 * kShown);
    lateNul += std::string("\0tail", 5);
    return {
        {"one line of words at the body limit", words, words},
        {"no line break nor blank at the body limit", solid, solid},
        {"short CR LF lines at the body limit", crlfLines, crlfLines},
        {"bare LF lines at the body limit", lfLines, lfLines},
        {"exactly what the box shows", Repeat("ab", kShown), Repeat("ab", kShown)},
        {"one byte more than the box shows", Repeat("ab ", kShown + 1), Repeat("ab ", kShown + 1)},
        {"a CR LF across the end of the shown part", cutInCrLf, cutInCrLf},
        {"control and high bytes, lone CR and LF", odd, odd},
        {"NUL beyond the shown part ends the text", lateNul, Repeat("x", 2 * kShown)},
        {"NUL inside the shown part ends the text", std::string("10.0.0.1\0\r\n", 11), "10.0.0.1"},
        {"empty", "", ""},
    };
}

TEST_F(MemoTest, GivesBackExactlyTheBytesItWasGiven) {
    for (const TextCase& c : TextCases()) {
        SCOPED_TRACE(c.what);
        memo.SetText(c.set);
        test::PumpPending();
        EXPECT_TRUE(SameBytes(memo.Text(), c.expected));
        EXPECT_TRUE(memo.TextEquals(c.expected));
    }
}

// A text handed over whole is kept as it came, not copied: the box holds a
// reply of megabytes once. It reads back as a copied one does.
TEST_F(MemoTest, KeepsATextHandedOverWithoutCopyingIt) {
    for (const TextCase& c : TextCases()) {
        SCOPED_TRACE(c.what);
        std::string handed = c.set;
        const char* const bytes = handed.data();
        memo.SetText(std::move(handed));
        test::PumpPending();
        EXPECT_TRUE(SameBytes(memo.Text(), c.expected));
        EXPECT_TRUE(memo.TextEquals(c.expected));
        EXPECT_EQ(memo.LastSetText(), c.expected);
        if (c.set.size() >= kShown) {
            EXPECT_EQ(memo.LastSetText().data(), bytes) << "the text was copied";
        }
    }
}

TEST_F(MemoTest, ComparesWithTheWholeTextShownOrNot) {
    const std::string text = Repeat("10.0.0.1 ", 3 * kShown);
    memo.SetText(text);
    struct Case {
        const char* what;
        std::string other;
    };
    std::string lastByte = text;
    lastByte.back() = '!';
    std::string firstByte = text;
    firstByte.front() = '!';
    std::string atTheCut = text;
    atTheCut[kShown] = '!';
    const std::vector<Case> differing = {
        {"the last byte differs", lastByte},
        {"the first byte differs", firstByte},
        {"the first byte not shown differs", atTheCut},
        {"one byte longer", text + " "},
        {"one byte shorter", text.substr(0, text.size() - 1)},
        {"only the shown part", text.substr(0, kShown)},
        {"a NUL and more after the text", text + std::string("\0x", 2)},
        {"empty", ""},
    };
    for (const Case& c : differing) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(memo.TextEquals(c.other));
    }
    EXPECT_TRUE(memo.TextEquals(text));
}

// What the widget shows, read from the widget (line breaks as CR LF).
TEST_F(MemoTest, TheWidgetHoldsOnlyTheLeadingPartOfALongText) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a line without blanks", Repeat("x", kBodyLimit), Repeat("x", kShown)},
        {"CR LF lines show as lines", Repeat("1\r\n", kBodyLimit), Repeat("1\r\n", kShown)},
        {"the cut keeps a CR LF whole", Repeat("x", kShown - 1) + "\r\nyy", Repeat("x", kShown - 1)},
        {"a short text shows whole", "10.0.0.1\r\nx", "10.0.0.1\r\nx"},
        {"a NUL ends what it shows", std::string("12.34.56.78\0tail", 16), "12.34.56.78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.SetText(c.text);
        EXPECT_TRUE(SameBytes(test::ShownText(memo.Widget()), c.shown));
    }
}

// The user's typing, through the widget's own key handling.
TEST_F(MemoTest, TypingEditsTheShownPartAndKeepsTheRestBehindIt) {
    const std::string text = Repeat("10.0.0.1\r\n", kBodyLimit);
    const std::size_t shown = kShown;  // the cut falls inside an address, not in a line break
    memo.SetText(text);

    test::TypeAtStart(memo.Widget(), "ab");
    EXPECT_TRUE(SameBytes(memo.Text(), "ab" + text));

    test::TypeAtEnd(memo.Widget(), "z\r");
    EXPECT_TRUE(SameBytes(memo.Text(), "ab" + text.substr(0, shown) + "z\r\n" + text.substr(shown)))
        << "the end of the box is the end of what it shows";

    test::ReplaceAll(memo.Widget(), "");
    EXPECT_TRUE(SameBytes(memo.Text(), text.substr(shown))) << "the bytes not shown are not selected";

    memo.SetText(text);
    EXPECT_TRUE(SameBytes(memo.Text(), text)) << "setting the text again brings it back whole";
}

}  // namespace
}  // namespace tovrin::ui
