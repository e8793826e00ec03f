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
        // Replies that are not addresses: see NotAnAddressTest.cpp.
        {"the first address after a reply that was none", {"", "10.0.0.1\n"}, ""},
        {"across replies that were none", {"10.0.0.1\n", "<html>", "", "10.0.0.2\n"}, "From 10.0.0.1 to 10.0.0.2"},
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

// A hostile service may send the body limit's worth of one line: the notice
// gets a bounded share of it, and the tooltip and the clipboard none, since
// it is no address.
TEST(ChangeNoticeTest, AHugeReplyIsCutWithAMarkInTheNoticeAndTheTooltip) {
    const std::string huge(net::TIdHTTP::kMaxBodyBytes, '7');
    AddressWatch watch;
    ASSERT_EQ(watch.Take("10.0.0.1\n"), std::nullopt);
    const auto notice = watch.Take(huge);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, kNotAnAddressTitle);
    EXPECT_EQ(notice->body, std::string(kNoticeAddressBytes - 3, '7') + "...");
    EXPECT_EQ(watch.ToolTip("Tovrin"), kNotAnAddressToolTip);
    EXPECT_EQ(watch.CopyText(), "");
    EXPECT_EQ(watch.Take(huge), std::nullopt);

    const auto back = watch.Take("10.0.0.2\n");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->body, "From 10.0.0.1 to 10.0.0.2");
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
    AddressWatch watch;
    EXPECT_FALSE(watch.HasAddress());
    EXPECT_EQ(watch.ToolTip("Tovrin"), "Tovrin");
    EXPECT_EQ(watch.CopyText(), "");

    (void)watch.Take("203.0.113.7\r\n");
    EXPECT_TRUE(watch.HasAddress());
    EXPECT_EQ(watch.ToolTip("Tovrin"), "203.0.113.7");
    EXPECT_EQ(watch.CopyText(), "203.0.113.7") << "without the line break";

    (void)watch.Take("2001:db8:85a3::8a2e:370:7334\n");
    EXPECT_EQ(watch.ToolTip("Tovrin"), "2001:db8:85a3::8a2e:370:7334") << "an IPv6 address whole";
    EXPECT_EQ(watch.CopyText(), "2001:db8:85a3::8a2e:370:7334");

    (void)watch.Take("\n");
    EXPECT_FALSE(watch.HasAddress()) << "an empty reply is no address";
    EXPECT_EQ(watch.ToolTip("Tovrin"), "not an address");
    EXPECT_EQ(watch.CopyText(), "");
}

}  // namespace
}  // namespace tovrin::app
