// Whole numbers as text: zero-padded to the least digits asked, never cut.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/NumberText.h"

namespace tovrin::platform {
namespace {

TEST(NumberTextTest, PadsToTheLeastDigitsAndNeverCuts) {
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(7, 2), "07");
    EXPECT_EQ(DecimalText(255), "255");
    EXPECT_EQ(DecimalText(123, 2), "123");
    EXPECT_EQ(DecimalText(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(UpperHexText(0, 8), "00000000");
    EXPECT_EQ(UpperHexText(0x1B, 2), "1B");
    EXPECT_EQ(UpperHexText(0x10FFFF, 4), "10FFFF");
    EXPECT_EQ(UpperHexText(0x80090325, 8), "80090325");
    EXPECT_EQ(UpperHexText(UINT64_MAX), "FFFFFFFFFFFFFFFF");
}

}  // namespace
}  // namespace tovrin::platform
