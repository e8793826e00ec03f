#include "base/WholeNumber.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/Exception.h"

namespace tovrin {
namespace {

struct ParseCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

TEST(WholeNumberTest, FollowsEveryRule) {
    const ParseCase cases[] = {
        {"", std::nullopt},                 // empty fails
        {"5", 5},
        {"   5", 5},                        // leading blanks skipped
        {"\t5", std::nullopt},              // a tab is not a blank
        {"5 ", std::nullopt},               // trailing blank fails
        {"+7", 7},
        {"-7", -7},
        {"- 7", std::nullopt},              // blank between sign and digits
        {"--7", std::nullopt},              // second sign
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"007", 7},                         // "0" not followed by x is a digit
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"$A", 10},
        {"0xA", 10},
        {"0XaF", 175},
        {"x10", 16},
        {"X10", 16},
        {"-$A", -10},
        {"$", std::nullopt},                // prefix without digits
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"$FFFFFFFF", -1},                  // 32-bit pattern read as signed
        {"-$FFFFFFFF", 1},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", -2147483647 - 1},
        {"$FFFFFFFFF", std::nullopt},       // ninth digit after 0x0FFFFFFF overflows
        {"$0FFFFFFFF", -1},                 // leading zero digit keeps the value small
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::nullopt},
        {"21474836470", std::nullopt},      // a digit after 2147483647 overflows
        {"0000000000000000000012", 12},     // leading zeros never overflow
        {"12a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWholeNumber(c.text), c.expected);
    }
}

TEST(WholeNumberTest, CallerChoosesTheFailureValue) {
    EXPECT_EQ(WholeNumberOr("abc", 1), 1);
    EXPECT_EQ(WholeNumberOr("12", 1), 12);
}

TEST(WholeNumberTest, StrictFormNamesTheOffendingText) {
    EXPECT_EQ(WholeNumberOrThrow("42"), 42);
    try {
        (void)WholeNumberOrThrow("*/1000");
        FAIL() << "expected EConvertError";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'*/1000' is not a valid integer value");
        EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
}

}  // namespace
}  // namespace tovrin
