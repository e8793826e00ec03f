#include "ui/InertText.h"

#include <cstdint>
#include <optional>

#include "base/NumberText.h"

namespace tovrin::ui {
namespace {

// A code point that a box would act on or hide rather than show.
[[nodiscard]] bool ActsRatherThanShows(char32_t c) noexcept {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||  // C0, DEL, C1
           c == 0x061C ||                                         // Arabic letter mark
           (c >= 0x200B && c <= 0x200F) ||                        // zero widths, LRM, RLM
           (c >= 0x2028 && c <= 0x202E) ||                        // line/paragraph separators, embeddings, overrides
           (c >= 0x2060 && c <= 0x2069) ||                        // word joiner, invisible operators, isolates
           c == 0xFEFF;                                           // zero-width no-break space
}

void AppendEscaped(std::string& out, char32_t c) {
    if (c <= 0xFF) {
        out += "\\x" + platform::UpperHexText(c, 2);
    } else {
        out += "\\u" + platform::UpperHexText(c, 4);
    }
}

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// One UTF-8 sequence at the start of `text`: well formed, shortest form, no
// surrogates, at most U+10FFFF; none otherwise.
std::optional<Decoded> DecodeUtf8(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return Decoded{lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return Decoded{c, length};
}

[[nodiscard]] bool IsUtf8(std::string_view text) noexcept {
    while (!text.empty()) {
        const auto decoded = DecodeUtf8(text);
        if (!decoded) return false;
        text.remove_prefix(decoded->length);
    }
    return true;
}

// CR LF is the program's line break and stays; a CR or an LF alone is escaped.
[[nodiscard]] bool IsLineBreakAt(std::string_view text, std::size_t at) noexcept {
    return (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ||
           (text[at] == '\n' && at > 0 && text[at - 1] == '\r');
}

}  // namespace

InertTextResult InertText(std::string_view text, TextReading reading) {
    InertTextResult result;
    result.utf8 = reading == TextReading::Utf8OrLatin1 && IsUtf8(text);
    result.text.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        char32_t c = byte;
        if (result.utf8) {
            const Decoded decoded = *DecodeUtf8(text.substr(at));
            c = decoded.codePoint;
            length = decoded.length;
        }
        // In the ANSI code page the bytes above 0x7F are the code page's own characters.
        const bool acts = reading == TextReading::AnsiCodePage ? byte < 0x20 || byte == 0x7F : ActsRatherThanShows(c);
        if (acts && !IsLineBreakAt(text, at)) {
            AppendEscaped(result.text, c);
        } else {
            result.text.append(text.substr(at, length));
        }
        at += length;
    }
    return result;
}

}  // namespace tovrin::ui
