// Replies that are not an IP address: what the change watch, the tooltip and
// the clipboard make of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ChangeNotice.h"

namespace tovrin::app {
namespace {

using namespace std::string_literals;

}  // namespace

// Googletest finds PrintTo by argument-dependent lookup in the namespace of ChangeNoticeText, so
// it stands outside the unnamed namespace. A failed comparison then shows title and body instead
// of raw bytes.
void PrintTo(const ChangeNoticeText& notice, std::ostream* out) { *out << notice.title << ": " << notice.body; }

namespace {

ChangeNoticeText NotAnAddress(std::string body) { return {std::string(kNotAnAddressTitle), std::move(body)}; }
ChangeNoticeText Changed(std::string body) { return {std::string(kChangeNoticeTitle), std::move(body)}; }

TEST(NotAnAddressTest, OneNoticeWhenTheRepliesStopBeingAnAddress) {
    // The long page is cut to 64 characters, its first 61 and three dots. The control character
    // literal is split because the c would otherwise be read as part of the hex escape, and the
    // NUL case needs the s suffix to keep the bytes after the NUL.
    const struct {
        const char* what;
        std::vector<std::string> replies;
        std::optional<ChangeNoticeText> notice;  // due for the last reply
    } cases[] = {
        {"a captive portal's page",
         {"198.51.100.23\n", "<html><head><title>Hotel WiFi - Sign in</title></head><body>Welcome to the hotel</body>"},
         NotAnAddress("<html><head><title>Hotel WiFi - Sign in</title></head><body>W...")},
        {"the first reply of the run", {"<html>"}, NotAnAddress("<html>")},
        {"an empty reply", {"10.0.0.1\n", "\r\n"}, NotAnAddress("(empty)")},
        {"an address with words after it", {"10.0.0.1\n", "10.0.0.2 is yours\n"}, NotAnAddress("10.0.0.2 is yours")},
        {"none while it stays so", {"10.0.0.1\n", "<html>", "<html>"}, std::nullopt},
        {"none for another page after it", {"10.0.0.1\n", "<html>", "Sign in"}, std::nullopt},
        {"again once an address came between", {"<html>", "10.0.0.1\n", "<html>"}, NotAnAddress("<html>")},
        {"back to the address before it", {"10.0.0.1\n", "<html>", "10.0.0.1\r\n"}, std::nullopt},
        {"a new address after it", {"10.0.0.1\n", "<html>", "10.0.0.2\n"}, Changed("From 10.0.0.1 to 10.0.0.2")},
        {"control characters become blanks", {"10.0.0.1\n", "a\x1b[2Jb\x7f" "c\n"}, NotAnAddress("a [2Jb c")},
        {"Latin-1 bytes stay", {"10.0.0.1", "\xe9t\xe9"}, NotAnAddress("\xe9t\xe9")},
        {"a NUL ends what is looked at", {"10.0.0.1\n", "10.0.0.2\0<html>"s}, Changed("From 10.0.0.1 to 10.0.0.2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new watch for each case, since the replies it has already taken decide the next
        // notice.
        AddressWatch watch;
        std::optional<ChangeNoticeText> notice;
        for (const auto& reply : c.replies) notice = watch.Take(reply);
        EXPECT_EQ(notice, c.notice);
    }
}

TEST(NotAnAddressTest, TooltipSaysSoAndNothingIsCopiedUntilAnAddressComes) {
    AddressWatch watch;
    (void)watch.Take("<html><title>Sign in</title>");
    EXPECT_FALSE(watch.HasAddress());
    // The name passed in appears in neither state here: the tooltip is this fixed text or the
    // address without its line end.
    EXPECT_EQ(watch.ToolTip("Tovrin"), "not an address");
    EXPECT_EQ(watch.CopyText(), "");

    (void)watch.Take("203.0.113.7\r\n");
    EXPECT_TRUE(watch.HasAddress());
    EXPECT_EQ(watch.ToolTip("Tovrin"), "203.0.113.7");
    EXPECT_EQ(watch.CopyText(), "203.0.113.7");

    (void)watch.Take("Sign in");
    EXPECT_FALSE(watch.HasAddress()) << "the last address is not the current one";
    EXPECT_EQ(watch.ToolTip("Tovrin"), "not an address");
    // The watch remembers the last address for the next comparison, as the table above shows, but
    // does not offer it for copying.
    EXPECT_EQ(watch.CopyText(), "");
}

}  // namespace
}  // namespace tovrin::app
