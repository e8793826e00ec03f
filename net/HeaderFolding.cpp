#include "net/HeaderFolding.h"

namespace tovrin::net {
namespace {

constexpr std::size_t kNoBreak = std::string_view::npos;

// Only quotes and the places to break at matter to the search.
constexpr bool IsMark(char c) noexcept { return c == '"' || c == ' ' || c == '\t' || c == ','; }

// The first mark at or after `from`; a loop, not find_first_of, which
// searches its set once for every byte.
std::size_t NextMark(std::string_view text, std::size_t from) noexcept {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (IsMark(text[i])) return i;
    }
    return kNoBreak;
}

// The index of the character after which to break `text` so that it fits in
// `room` characters, or the first possible break when none fits.
std::size_t BreakPosition(std::string_view text, std::size_t room) noexcept {
    bool quoted = false;
    std::size_t lastFitting = kNoBreak;
    for (std::size_t i = NextMark(text, 0); i != kNoBreak && i + 1 < text.size(); i = NextMark(text, i + 1)) {
        // Past the room, a fitting break found already is the answer; only
        // without one must the search go on to the first possible break.
        if (i + 1 > room && lastFitting != kNoBreak) return lastFitting;
        if (text[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (i + 1 > room) return i;
        lastFitting = i;
    }
    return lastFitting;
}

}  // namespace

std::vector<std::string> FoldHeaderLine(std::string_view line, std::size_t width) {
    std::vector<std::string> lines;
    std::string prefix;  // continuation lines begin with one space
    std::string_view rest = line;
    while (prefix.size() + rest.size() > width) {
        const std::size_t at = BreakPosition(rest, width - prefix.size());
        if (at == kNoBreak) break;
        lines.push_back(prefix + std::string(rest.substr(0, at + 1)));
        rest.remove_prefix(at + 1);
        prefix = " ";
    }
    lines.push_back(prefix + std::string(rest));
    return lines;
}

}  // namespace tovrin::net
