/*
 * Composes the tray's texts: the failure as a single line, and tooltips joined from lines and cut
 * to a byte limit.
 */
#include "app/StaleMark.h"

#include <cstdio>

#include "app/ChangeNotice.h"

namespace tovrin::app {
std::string FailedRefreshLine(platform::ClockTime at, std::string_view boxText) {
    char clock[8];
    // The remainders take at most three characters each, sign included, so with the colon and the
    // terminator they fit the 8 bytes.
    std::snprintf(clock, sizeof clock, "%02d:%02d", at.hour % 100, at.minute % 100);
    std::string line = "last refresh failed at " + std::string(clock) + ": ";
    bool inControls = false;
    for (const char c : boxText) {
        // Only the first control byte of a run adds the blank: "a\r\nb" becomes "a b".
        if (IsControlByte(c)) {
            if (!inControls) line += ' ';
            inControls = true;
        } else {
            line += c;
            inControls = false;
        }
    }
    return line;
}

std::string ToolTipWithFailure(std::string_view toolTip, std::string_view failureLine, std::size_t limit) {
    std::string text = std::string(toolTip) + "\n" + std::string(failureLine);
    if (text.size() > limit) {
        // A limit below the mark's length would wrap this unsigned subtraction.
        text.resize(limit - kCutMark.size());
        text += kCutMark;
    }
    return text;
}

std::string ToolTipOfLines(std::initializer_list<std::string_view> lines, std::size_t limit) {
    std::string text;
    for (const std::string_view line : lines) {
        // Skipped before the separator is added, so "a", "", "b" gives two lines.
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    if (text.size() > limit) {
        text.resize(limit - kCutMark.size());
        text += kCutMark;
    }
    return text;
}

}  // namespace tovrin::app
