#include "base/IpAddressText.h"

#include <cstddef>

#include "base/DottedIPv4.h"

namespace tovrin::platform {
namespace {

// An IPv6 address is 128 bits: eight groups of 16, of which an IPv4 address
// written at the end takes the last two.
constexpr int kIPv6Groups = 8;
constexpr int kGroupsOfAnIPv4Tail = 2;
constexpr std::size_t kMostHexDigitsOfGroup = 4;

[[nodiscard]] constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[nodiscard]] constexpr bool IsHexDigit(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

[[nodiscard]] bool IsIPv4(std::string_view text) noexcept {
    return ParseDottedIPv4(text, DottedFieldDigits::OneToThree).has_value();
}

[[nodiscard]] bool IsHexGroup(std::string_view group) noexcept {
    if (group.empty() || group.size() > kMostHexDigitsOfGroup) return false;
    for (const char c : group) {
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

// The number of 16-bit groups that `part` (one side of a "::", or the whole
// address) writes out, or -1 when it is not a run of groups separated by
// single colons. Only the last group of the last part may be dotted IPv4.
[[nodiscard]] int GroupsIn(std::string_view part, bool mayEndInIPv4) noexcept {
    if (part.empty()) return 0;
    int groups = 0;
    for (;;) {
        const std::size_t colon = part.find(':');
        const std::string_view group = part.substr(0, colon);
        if (colon == std::string_view::npos) {
            if (IsHexGroup(group)) return groups + 1;
            return mayEndInIPv4 && IsIPv4(group) ? groups + kGroupsOfAnIPv4Tail : -1;
        }
        if (!IsHexGroup(group)) return -1;
        ++groups;
        part.remove_prefix(colon + 1);
    }
}

[[nodiscard]] bool IsIPv6(std::string_view text) noexcept {
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) return GroupsIn(text, true) == kIPv6Groups;
    const std::string_view before = text.substr(0, gap);
    const std::string_view after = text.substr(gap + 2);
    // One "::" at most; a third colon next to it ends up as an empty group below.
    if (after.find("::") != std::string_view::npos) return false;
    const int head = GroupsIn(before, false);
    const int tail = GroupsIn(after, true);
    // "::" stands for at least one group of zeros.
    return head >= 0 && tail >= 0 && head + tail < kIPv6Groups;
}

}  // namespace

bool IsIpAddressText(std::string_view text) noexcept {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.find(':') != std::string_view::npos) return IsIPv6(text);
    return IsIPv4(text);
}

}  // namespace tovrin::platform
