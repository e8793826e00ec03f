#pragma once
// What the tray says after a refresh failed, until one succeeds: the address
// it shows is the last one that came, and may no longer be the current one.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/LocalTime.h"

namespace tovrin::app {

// A box's text on one line: each run of control characters in it (its line
// breaks) becomes one blank.
[[nodiscard]] std::string OnOneLine(std::string_view boxText);

// "last refresh failed at 14:05: <the box's text>", on one line as above.
[[nodiscard]] std::string FailedRefreshLine(platform::ClockTime at, std::string_view boxText);

// The tooltip with the failure's line below it, cut to `limit` bytes with
// kCutMark at the end where it is longer. `limit` is at least kCutMark's length.
[[nodiscard]] std::string ToolTipWithFailure(std::string_view toolTip, std::string_view failureLine,
                                             std::size_t limit);

// The same for more lines: the empty ones left out, the others one below the
// other in the order given, cut as above but never inside a UTF-8 character.
[[nodiscard]] std::string ToolTipOfLines(std::initializer_list<std::string_view> lines, std::size_t limit);

}  // namespace tovrin::app
