#include "net/transport/LiteralAddress.h"

#include <cstddef>
#include <array>

#include "base/ByteOrder.h"
#include "base/DottedIPv4.h"
#include "base/HexDigit.h"
#include "base/TextTrim.h"

namespace tovrin::platform {
namespace {

// An IPv6 address is eight groups of 16 bits, of which an IPv4 address
// written at the end takes the last two.
constexpr std::size_t kIPv6Groups = 8;
constexpr std::size_t kMostHexDigitsOfGroup = 4;

// The groups one side of a "::" writes out.
struct Groups {
    std::array<std::uint16_t, kIPv6Groups> values{};
    std::size_t count = 0;
    [[nodiscard]] bool Add(std::uint16_t value) noexcept {
        if (count == kIPv6Groups) return false;
        values[count++] = value;
        return true;
    }
};

// One group of one to four hex digits.
[[nodiscard]] std::optional<std::uint16_t> HexGroup(std::string_view text) noexcept {
    if (text.empty() || text.size() > kMostHexDigitsOfGroup) return std::nullopt;
    std::uint16_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = static_cast<std::uint16_t>((value << 4) | digit);
    }
    return value;
}

// The groups one side of a "::" (or the whole address) writes out, appended
// to `groups`; false when it is not a run of groups separated by single
// colons. Only the last group of the last part may be dotted IPv4.
[[nodiscard]] bool TakeGroups(std::string_view part, bool mayEndInIPv4, Groups& groups) noexcept {
    if (part.empty()) return true;
    for (;;) {
        const std::size_t colon = part.find(':');
        const std::string_view text = part.substr(0, colon);
        if (const auto group = HexGroup(text)) {
            if (!groups.Add(*group)) return false;
        } else if (colon == std::string_view::npos && mayEndInIPv4) {
            const auto tail = ParseDottedIPv4(text, DottedFieldDigits::OneToThree);
            if (!tail || !groups.Add(static_cast<std::uint16_t>(*tail >> 16)) ||
                !groups.Add(static_cast<std::uint16_t>(*tail & 0xFFFF))) {
                return false;
            }
        } else {
            return false;
        }
        if (colon == std::string_view::npos) return true;
        part.remove_prefix(colon + 1);
    }
}

[[nodiscard]] std::optional<IpAddress::IPv6Bytes> ParseIPv6(std::string_view text) noexcept {
    Groups head;
    Groups tail;
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!TakeGroups(text, true, head) || head.count != kIPv6Groups) return std::nullopt;
    } else {
        const std::string_view after = text.substr(gap + 2);
        // One "::" at most; a third colon next to it ends up as an empty group.
        if (after.find("::") != std::string_view::npos) return std::nullopt;
        if (!TakeGroups(text.substr(0, gap), false, head) || !TakeGroups(after, true, tail)) return std::nullopt;
        // "::" stands for at least one group of zeros.
        if (head.count + tail.count >= kIPv6Groups) return std::nullopt;
    }
    IpAddress::IPv6Bytes bytes{};
    const auto put = [&bytes](std::size_t index, std::uint16_t group) {
        bytes[2 * index] = static_cast<std::uint8_t>(group >> 8);
        bytes[2 * index + 1] = static_cast<std::uint8_t>(group & 0xFF);
    };
    for (std::size_t i = 0; i < head.count; ++i) put(i, head.values[i]);
    for (std::size_t i = 0; i < tail.count; ++i) put(kIPv6Groups - tail.count + i, tail.values[i]);
    return bytes;
}

}  // namespace

std::optional<std::uint32_t> LiteralAddress(std::string_view host) noexcept {
    constexpr std::uint32_t kLoopback = 0x7F000001;
    if (EqualsIgnoringCase(host, "localhost")) return AddressToNetwork(kLoopback);
    const auto address = ParseDottedIPv4(host, DottedFieldDigits::Any);
    if (!address) return std::nullopt;
    return AddressToNetwork(*address);
}

std::optional<IpAddress::IPv6Bytes> LiteralIPv6Address(std::string_view host) noexcept {
    if (EqualsIgnoringCase(host, "localhost")) {
        IpAddress::IPv6Bytes loopback{};
        loopback.back() = 1;
        return loopback;
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // A colon is what tells an IPv6 literal from a name.
    if (host.find(':') == std::string_view::npos) return std::nullopt;
    return ParseIPv6(host);
}

}  // namespace tovrin::platform
