#include "base/DottedIPv4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace tovrin::platform {
namespace {

struct DottedCase {
    const char* text;
    std::optional<std::uint32_t> anyDigits;   // the host lookup's rule
    bool oneToThreeDigits;                    // the cookie host's rule
};

TEST(DottedIPv4Test, EachRuleReadsFourFieldsOf0To255) {
    const DottedCase cases[] = {
        {"10.0.0.1", 0x0A000001, true},
        {"255.255.255.255", 0xFFFFFFFF, true},
        {"0.0.0.0", 0, true},
        {"010.000.000.001", 0x0A000001, true},   // leading zeros within three digits
        {"0010.0.0.1", 0x0A000001, false},       // four digits: an address to the lookup only
        {"0000000000000000000001.2.3.4", 0x01020304, false},
        {"10.0.0.256", std::nullopt, false},
        {"999.168.0.1", std::nullopt, false},
        {"10.0.0", std::nullopt, false},         // three fields
        {"10.0.0.1.5", std::nullopt, false},     // five fields
        {"10.0.0.1.", std::nullopt, false},      // a trailing dot
        {".10.0.0.1", std::nullopt, false},
        {"10..0.1", std::nullopt, false},        // an empty field
        {"10.0.0.1 ", std::nullopt, false},      // anything after the fourth field
        {" 10.0.0.1", std::nullopt, false},
        {"+10.0.0.1", std::nullopt, false},
        {"0x0A.0.0.1", std::nullopt, false},
        {"", std::nullopt, false},
        {"localhost", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDottedIPv4(c.text, DottedFieldDigits::Any), c.anyDigits);
        EXPECT_EQ(ParseDottedIPv4(c.text, DottedFieldDigits::OneToThree).has_value(), c.oneToThreeDigits);
    }
}

}  // namespace
}  // namespace tovrin::platform
