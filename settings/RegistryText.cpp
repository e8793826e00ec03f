/*
 * Converts text between three forms: Latin-1 bytes, UTF-8, and UTF-16LE held as raw bytes in a
 * std::string. Each conversion is a free function that walks its input once and builds a new
 * string, with no state kept between calls. The UTF-8 readers all go through DecodeUtf8At, which
 * moves a shared offset forward only on success, so each loop decides itself how to get past a bad
 * byte. Some directions replace what they cannot carry with '?', while others report failure
 * through an empty optional.
 */
#include "settings/RegistryText.h"

#include <cstdint>

#include "base/Utf16.h"

namespace tovrin::settings {
namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;
// Low byte first, so 0x20AC is stored as AC 20. Bits above the lowest 16 are dropped, so a
// character past U+FFFF must be split into surrogates before it comes here.
void AppendUtf16Unit(std::string& out, char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

}  // namespace

// Picks the shortest form by range but does not check the character: a surrogate or a value past
// U+10FFFF would be encoded into bytes that DecodeUtf8At rejects.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The offset must lie inside the text, as the lead byte is read without a check. On failure the
// offset stays where it was, so a caller that wants to go on must advance it or loop forever.
// Example: E2 82 AC starts with c = 0x2, becomes 0x82, then 0x20AC, and the offset moves by 3.
std::optional<char32_t> DecodeUtf8At(std::string_view text, std::size_t& offset) noexcept {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byteAt(offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t shortest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1Fu, shortest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0Fu, shortest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07u, shortest = 0x10000;
    } else {
        // A continuation byte (80 to BF) or F8 and above cannot start a character.
        return std::nullopt;
    }
    if (text.size() - offset < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byteAt(offset + k);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3Fu);
    }
    // The bit patterns alone let these through: C0 80 decodes to 0, below the 0x80 that two bytes
    // are for, and F4 90 80 80 gives 0x110000.
    if (c < shortest || c > kLastCharacter || (c >= kFirstHighSurrogate && c <= kLastSurrogate)) {
        return std::nullopt;
    }
    offset += length;
    return c;
}

bool IsValidUtf8(std::string_view text) noexcept {
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (!DecodeUtf8At(text, offset)) return false;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    // The cast matters where char is signed: byte E9 would otherwise widen to 0xFFFFFFE9 instead
    // of U+00E9, which becomes C3 A9.
    for (const char c : latin1) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        const auto c = DecodeUtf8At(utf8, offset);
        if (!c) {
            // Stepping a single byte lets decoding resume at the next lead byte; a cut-off E2 82
            // at the end thus gives two '?'.
            ++offset;
            out += kUnrepresentable;
        } else {
            out += *c <= 0xFF ? static_cast<char>(*c) : kUnrepresentable;
        }
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
    // Every UTF-8 sequence gives at most two bytes of UTF-16 per byte of its
    // own, so the units are written into place and the rest cut off after.
    std::string out(utf8.size() * 2, '\0');
    std::size_t written = 0;
    // Writes by index without growing the string, relying on the size reserved above.
    const auto put = [&](char32_t unit) {
        out[written++] = static_cast<char>(unit & 0xFF);
        out[written++] = static_cast<char>((unit >> 8) & 0xFF);
    };
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        // Most text is ASCII, a unit of its own: a settings file holds thousands of values.
        if (const auto byte = static_cast<unsigned char>(utf8[offset]); byte < 0x80) {
            out[written] = static_cast<char>(byte);  // its high byte is the zero already there
            written += 2;
            ++offset;
            continue;
        }
        // The callers hand us valid UTF-8; should a stray byte come anyway, it
        // becomes one '?' like any character we cannot carry.
        const auto decoded = DecodeUtf8At(utf8, offset);
        if (!decoded) ++offset;
        const char32_t c = decoded.value_or(static_cast<char32_t>(kUnrepresentable));
        if (c < kFirstSupplementaryCharacter) {
            put(c);
        } else {
            put(HighSurrogateOf(c));
            put(LowSurrogateOf(c));
        }
    }
    // Multi-byte input leaves a surplus: C3 A9 is allotted four bytes and fills two.
    out.resize(written);
    return out;
}

// A zero unit is converted like any other character and does not end the text, unlike in
// RegistryStringToLatin1.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size(); offset += 2) {
        char32_t c = Utf16LeUnitAt(bytes, offset);
        if (IsHighSurrogate(c)) {
            if (bytes.size() - offset < 4) return std::nullopt;
            const char32_t low = Utf16LeUnitAt(bytes, offset + 2);
            if (!IsLowSurrogate(low)) return std::nullopt;
            c = CombineSurrogates(c, low);
            // Skips the low surrogate; the loop's own step covers only the high one.
            offset += 2;
        } else if (IsLowSurrogate(c)) {
            return std::nullopt;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string Latin1ToRegistryString(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() * 2 + 2);
    for (const char c : latin1) AppendUtf16Unit(out, static_cast<unsigned char>(c));
    // Even an empty text therefore yields two zero bytes.
    AppendUtf16Unit(out, 0);
    return out;
}

std::optional<std::string> RegistryStringToLatin1(std::string_view bytes) {
    std::string out;
    for (std::size_t offset = 0; offset < bytes.size(); offset += 2) {
        if (bytes.size() - offset < 2) return std::nullopt;  // half a character, no NUL before it
        const char32_t unit = Utf16LeUnitAt(bytes, offset);
        // Nothing after the NUL is looked at, so 41 00 00 00 7F reads as "A" despite its odd
        // length.
        if (unit == 0) break;
        if (unit <= 0xFF) {
            out += static_cast<char>(unit);
            continue;
        }
        // One character, one '?': a surrogate pair counts once.
        if (IsHighSurrogate(unit) && bytes.size() - offset >= 4 && IsLowSurrogate(Utf16LeUnitAt(bytes, offset + 2))) {
            // A surrogate without its partner skips nothing extra and still becomes one '?', where
            // Utf16LeToUtf8 would fail.
            offset += 2;
        }
        out += kUnrepresentable;
    }
    return out;
}

}  // namespace tovrin::settings
