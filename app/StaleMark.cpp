/*
 * Makes the texts that tell of a failed refresh, and tooltips that fit a limit counted in bytes.
 * FailedRefreshLine flattens a box's text through OnOneLine and puts the time before it; the
 * tooltip functions join lines and end a cut text with kCutMark.
 */
#include "app/StaleMark.h"

#include "app/ChangeNotice.h"
#include "base/NumberText.h"

namespace tovrin::app {
std::string OnOneLine(std::string_view boxText) {
    std::string line;
    bool inControls = false;
    for (const char c : boxText) {
        if (IsControlByte(c)) {
            // A run of control bytes gives one space, so "a\r\nb" becomes "a b"; ordinary spaces
            // are kept as they are.
            if (!inControls) line += ' ';
            inControls = true;
        } else {
            line += c;
            inControls = false;
        }
    }
    return line;
}

std::string FailedRefreshLine(platform::ClockTime at, std::string_view boxText) {
    const std::string clock = platform::DecimalText(static_cast<unsigned>(at.hour) % 100, 2) + ":" +
                              platform::DecimalText(static_cast<unsigned>(at.minute) % 100, 2);
    return "last refresh failed at " + clock + ": " + OnOneLine(boxText);
}

std::string ToolTipWithFailure(std::string_view toolTip, std::string_view failureLine, std::size_t limit) {
    std::string text = std::string(toolTip) + "\n" + std::string(failureLine);
    if (text.size() > limit) {
        text.resize(limit - kCutMark.size());
        text += kCutMark;
    }
    return text;
}

std::string ToolTipOfLines(std::initializer_list<std::string_view> lines, std::size_t limit) {
    std::string text;
    for (const std::string_view line : lines) {
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    if (text.size() > limit) {
        // Not inside a UTF-8 character (a place's name has them): the
        // window system would read the whole text otherwise.
        std::size_t cut = limit - kCutMark.size();
        // Steps back over continuation bytes to the character's first byte, which the resize then
        // drops too. Three steps suffice, as a UTF-8 character has at most three such bytes.
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
        text.resize(cut);
        text += kCutMark;
    }
    return text;
}

}  // namespace tovrin::app
