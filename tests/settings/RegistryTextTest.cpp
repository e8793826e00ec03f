#include "settings/RegistryText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovrin::settings {
namespace {

using namespace std::string_literals;

TEST(RegistryTextTest, EveryByteSurvivesTheTripThroughUtf8AndUtf16) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
    EXPECT_EQ(RegistryStringToLatin1(Latin1ToRegistryString(all)), "");  // byte 0 ends the text at once
    const std::string withoutNul = all.substr(1);
    EXPECT_EQ(RegistryStringToLatin1(Latin1ToRegistryString(withoutNul)), withoutNul);
    EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le(Latin1ToUtf8(withoutNul))), Latin1ToUtf8(withoutNul));
}

TEST(RegistryTextTest, Latin1IsTheFirstBlockOfUnicode) {
    EXPECT_EQ(Latin1ToUtf8("Od\xB6w\xE9"), "Od\xC2\xB6w\xC3\xA9");
    EXPECT_EQ(Latin1ToRegistryString("A\xE9"), "A\0\xE9\0\0\0"s);
}

TEST(RegistryTextTest, CharactersBeyondLatin1BecomeOneQuestionMarkEach) {
    const struct {
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"\xC5\x9B", "?"},                    // U+015B
        {"\xE2\x82\xAC" "5", "?5"},           // U+20AC
        {"a\xF0\x9F\x98\x80z", "a?z"},        // U+1F600, a surrogate pair in UTF-16
        {"\xFF" "b", "?b"},                   // not UTF-8 at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latin1);
        EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1);
        EXPECT_EQ(RegistryStringToLatin1(Utf8ToUtf16Le(c.utf8) + "\0\0"s), c.latin1);
    }
}

TEST(RegistryTextTest, RegistryStringsEndAtTheFirstNulOrFailOnHalfACharacter) {
    const struct {
        std::string bytes;
        std::optional<std::string> latin1;
    } cases[] = {
        {""s, ""},
        {"\0\0"s, ""},
        {"A\0B\0\0\0"s, "AB"},
        {"A\0\0\0B\0\0\0"s, "A"},            // what follows the first NUL is not text
        {"A\0B\0"s, "AB"},                   // no NUL at all: the whole data
        {"A\0\0\0X"s, "A"},                  // half a character after the NUL does not matter
        {"A\0B"s, std::nullopt},             // half a character before any NUL
        {"\x3D\xD8" "A\0\0\0"s, "?A"},       // a lone surrogate is one unknown character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(RegistryStringToLatin1(c.bytes), c.latin1);
    }
}

TEST(RegistryTextTest, OnlyShortestWellFormedUtf8IsValid) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
        {"\xC3", false},                   // cut short
        {"\xC0\xAF", false},               // overlong "/"
        {"\xE0\x80\xAF", false},           // overlong "/"
        {"\xED\xA0\x80", false},           // a surrogate
        {"\xF4\x90\x80\x80", false},       // beyond U+10FFFF
        {"\x80", false},                   // continuation without a lead
        {"\xF8\x88\x80\x80\x80", false},   // five-byte form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

TEST(RegistryTextTest, Utf16WithBrokenSurrogatesOrHalfUnitsIsRejected) {
    for (const std::string& bytes : {"A"s, "\x3D\xD8"s, "\x00\xDC"s, "\x3D\xD8" "A\0"s}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(Utf16LeToUtf8(bytes), std::nullopt);
    }
    EXPECT_EQ(Utf16LeToUtf8("\x3D\xD8\x00\xDE"s), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tovrin::settings
