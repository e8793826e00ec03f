/*
 * Turns dotted IPv4 text into a host-order address in one left-to-right pass, giving up with
 * nothing at the first character, digit count or value that breaks the form.
 */
#include "base/DottedIPv4.h"

#include <cstddef>

namespace tovrin::platform {
namespace {

constexpr int kFields = 4;
constexpr std::uint32_t kLargestField = 255;
constexpr std::size_t kMostDigitsOfShortField = 3;

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text, DottedFieldDigits digits) noexcept {
    std::uint32_t address = 0;
    std::size_t i = 0;
    for (int field = 0; field < kFields; ++field) {
        if (field > 0) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
        const std::size_t start = i;
        std::uint32_t value = 0;
        while (i < text.size() && IsDigit(text[i])) {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
            // Checked after each digit, so value never passes 2559 and cannot wrap, however many
            // digits the Any rule lets through.
            if (value > kLargestField) return std::nullopt;
            ++i;
        }
        const std::size_t count = i - start;
        if (count == 0) return std::nullopt;
        if (digits == DottedFieldDigits::OneToThree && count > kMostDigitsOfShortField) return std::nullopt;
        address = (address << 8) | value;
    }
    if (i != text.size()) return std::nullopt;
    return address;
}

}  // namespace tovrin::platform
