/*
 * Reads a signed 32-bit number from text, with one strict parse at the centre and two wrappers
 * that differ only in how they treat a failure, one by a fallback and one by raising
 * EConvertError.
 */
#include "base/WholeNumber.h"

#include "base/Exception.h"
#include "base/HexDigit.h"

namespace tovrin {
namespace {

constexpr std::uint32_t kLastHexValueBeforeDigit = 0x0FFFFFFF;  // one more digit stays in 32 bits
// Up to this value one more digit gives at most 2147483649, which still fits 32 unsigned bits; the
// exact limit is checked after the loop.
constexpr std::uint32_t kLastDecimalValueBeforeDigit = 214748364;

}  // namespace

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Reads past the end as a zero character, so the prefix tests need no length checks of their
    // own.
    const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };

    bool hex = false;
    if (at(i) == '$' || at(i) == 'x' || at(i) == 'X') {
        hex = true;
        i += 1;
    } else if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
        hex = true;
        i += 2;
    }
    // This also catches a lone sign or a prefix with nothing after it, such as "-" or "0x".
    if (i >= text.size()) return std::nullopt;  // no digit at all

    std::uint32_t value = 0;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0 || value > kLastHexValueBeforeDigit) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // The 32-bit pattern is read as signed: eight F digits give -1.
        auto result = static_cast<std::int32_t>(value);
        // Unsigned subtraction negates without signed overflow: -$10 gives -16, and -$FFFFFFFF
        // gives 1.
        if (negative) result = static_cast<std::int32_t>(0u - value);
        return result;
    }

    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9' || value > kLastDecimalValueBeforeDigit) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
        // The negative side reaches one further, so -2147483648 parses while 2147483648 fails.
        if (value > 2147483648u) return std::nullopt;
        return static_cast<std::int32_t>(0u - value);
    }
    if (value > 2147483647u) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t WholeNumberOr(std::string_view text, std::int32_t fallback) noexcept {
    return ParseWholeNumber(text).value_or(fallback);
}

std::string NotAValidIntegerMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::int32_t WholeNumberOrThrow(std::string_view text) {
    if (auto value = ParseWholeNumber(text)) return *value;
    throw EConvertError(NotAValidIntegerMessage(text));
}

}  // namespace tovrin
