// The change notice and the tray's texts, from the replies of one run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ChangeNotice.h"
#include "net/IdHTTP.h"

namespace tovrin::app {
namespace {

using namespace std::string_literals;

TEST(ChangeNoticeTest, NoticeOnlyWhenTheAddressDiffersFromTheRefreshBefore) {
    const struct {
        const char* what;
        std::vector<std::string> replies;
        // The notice due for the last reply; none when empty.
        std::string body;
    } cases[] = {
        {"the first reply of the run", {"10.0.0.1\n"}, ""},
        {"the same reply again", {"10.0.0.1\n", "10.0.0.1\n"}, ""},
        {"a new address", {"10.0.0.1\n", "10.0.0.2\n"}, "From 10.0.0.1 to 10.0.0.2"},
        {"only the line break differs", {"10.0.0.1\n", "10.0.0.1\r\n"}, ""},
        {"only blanks around it differ", {"10.0.0.1", " 10.0.0.1 \t"}, ""},
        {"back to an earlier address", {"10.0.0.1\n", "10.0.0.2\n", "10.0.0.1\n"}, "From 10.0.0.2 to 10.0.0.1"},
        {"an IPv6 address", {"10.0.0.1\n", "2001:db8::1\n"}, "From 10.0.0.1 to 2001:db8::1"},
        {"a difference after a NUL is not shown", {"10.0.0.1\n\0a"s, "10.0.0.1\n\0b"s}, ""},
        {"a NUL ends the address", {"10.0.0.1\n", "10.0.0.3\0junk"s}, "From 10.0.0.1 to 10.0.0.3"},
        {"an empty reply", {"10.0.0.1\n", ""}, "From 10.0.0.1 to (empty)"},
        {"after an empty reply", {"", "10.0.0.1\n"}, "From (empty) to 10.0.0.1"},
        {"control characters become blanks", {"1\n", "a\x1b[2Jb\x7f" "c\n"}, "From 1 to a [2Jb c"},
        {"Latin-1 bytes stay", {"1", "\xe9t\xe9"}, "From 1 to \xe9t\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddressWatch watch;
        std::optional<ChangeNoticeText> notice;
        for (const auto& reply : c.replies) notice = watch.Take(reply);
        if (c.body.empty()) {
            EXPECT_EQ(notice, std::nullopt);
        } else {
            EXPECT_EQ(notice, (ChangeNoticeText{"Public IP address changed", c.body}));
        }
    }
}

// A hostile service may send the body limit's worth of one line: the notice,
// the tooltip and the clipboard each get a bounded or exact share of it.
TEST(ChangeNoticeTest, AHugeReplyIsCutWithAMarkInTheNoticeAndTheTooltip) {
    const std::string huge(net::TIdHTTP::kMaxBodyBytes, '7');
    AddressWatch watch;
    ASSERT_EQ(watch.Take("10.0.0.1\n"), std::nullopt);
    const auto notice = watch.Take(huge);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->body, "From 10.0.0.1 to " + std::string(kNoticeAddressBytes - 3, '7') + "...");
    EXPECT_EQ(watch.ToolTip("Tovrin"), std::string(kToolTipBytes - 3, '7') + "...");
    EXPECT_EQ(watch.CopyText([&] { return huge; }).size(), huge.size()) << "the clipboard gets what the box holds";
    EXPECT_EQ(watch.Take(huge), std::nullopt);

    const auto back = watch.Take("10.0.0.1\n");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->body, "From " + std::string(kNoticeAddressBytes - 3, '7') + "... to 10.0.0.1");
}

TEST(ChangeNoticeTest, ShownAddressFitsItsLimitExactly) {
    const struct {
        const char* reply;
        std::size_t limit;
        const char* shown;
    } cases[] = {
        {"12345678", 8, "12345678"},   // just fits
        {"123456789", 8, "12345..."},  // one more: cut, the mark within the limit
        {" 12345678\r\n", 8, "12345678"},  // the trimmed text is measured
        {"", 8, ""},
        {"abcd", 3, "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ShownAddress(c.reply, c.limit), c.shown);
    }
}

TEST(ChangeNoticeTest, TooltipAndCopyFollowTheLastReply) {
    // What the user made of the box since: an address the watch keeps is
    // copied as the reply had it.
    const auto edited = [] { return std::string("typed over"); };
    AddressWatch watch;
    EXPECT_FALSE(watch.HasAddress());
    EXPECT_EQ(watch.ToolTip("Tovrin"), "Tovrin");
    EXPECT_EQ(watch.CopyText(edited), "");

    (void)watch.Take("203.0.113.7\r\n");
    EXPECT_TRUE(watch.HasAddress());
    EXPECT_EQ(watch.ToolTip("Tovrin"), "203.0.113.7");
    EXPECT_EQ(watch.CopyText(edited), "203.0.113.7") << "without the line break";

    (void)watch.Take("2001:db8:85a3::8a2e:370:7334\n");
    EXPECT_EQ(watch.ToolTip("Tovrin"), "2001:db8:85a3::8a2e:370:7334") << "an IPv6 address whole";
    EXPECT_EQ(watch.CopyText(edited), "2001:db8:85a3::8a2e:370:7334");

    (void)watch.Take("\n");
    EXPECT_TRUE(watch.HasAddress());
    EXPECT_EQ(watch.ToolTip("Tovrin"), "(empty)");
    EXPECT_EQ(watch.CopyText(edited), "");
}

// The watch keeps no second copy of a long reply, which the box holds whole:
// an address up to kKeptAddressBytes is kept and copied from the watch, a
// longer one is taken from the box when it is copied, and only then.
TEST(ChangeNoticeTest, OnlyAnAddressTooLongToKeepIsCopiedFromTheBox) {
    const std::string longest(kKeptAddressBytes, '4');
    const std::string tooLong(kKeptAddressBytes + 1, '5');
    const struct {
        const char* what;
        std::string reply;
        std::string box;  // the box's text when the address is copied
        std::string copied;
        bool boxAsked;
    } cases[] = {
        {"an address", "203.0.113.7\n", "typed over", "203.0.113.7", false},
        {"the longest address kept", " " + longest + "\r\n", "typed over", longest, false},
        {"one byte longer", " " + tooLong + "\r\n", " " + tooLong + "\r\n", tooLong, true},
        {"one byte longer, the box edited since", tooLong, "typed " + tooLong, "typed " + tooLong, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddressWatch watch;
        (void)watch.Take(c.reply);
        bool asked = false;
        EXPECT_TRUE(watch.CopyText([&] {
            asked = true;
            return c.box;
        }) == c.copied);
        EXPECT_EQ(asked, c.boxAsked);
    }
}

// Of an address too long to keep whole, what is kept still tells it from the
// next one, wherever they differ, and still fills the notice and tooltip.
TEST(ChangeNoticeTest, LongAddressesAreToldApartBeyondWhatIsKept) {
    const std::string base(kKeptAddressBytes + 1000, '8');
    std::string laterByte = base;
    laterByte[kKeptAddressBytes + 500] = '9';
    const std::string blanksInside = "1" + std::string(kKeptAddressBytes + 10, ' ') + "2";
    const struct {
        const char* what;
        std::string first;
        std::string second;
        bool notice;
        std::string toolTip;  // after the second
    } cases[] = {
        {"the same long address again", base, base + "\n", false, std::string(kToolTipBytes - 3, '8') + "..."},
        {"a byte differs past the kept bytes", base, laterByte, true, std::string(kToolTipBytes - 3, '8') + "..."},
        {"one byte longer", base, base + "8", true, std::string(kToolTipBytes - 3, '8') + "..."},
        {"a long address, then a short one", base, "10.0.0.1", true, "10.0.0.1"},
        {"blanks around the cut stay", "1", blanksInside, true, "1" + std::string(kToolTipBytes - 4, ' ') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddressWatch watch;
        ASSERT_EQ(watch.Take(c.first), std::nullopt);
        EXPECT_EQ(watch.Take(c.second).has_value(), c.notice);
        EXPECT_EQ(watch.ToolTip("Tovrin"), c.toolTip);
    }
}

}  // namespace
}  // namespace tovrin::app
