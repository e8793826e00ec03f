#pragma once
// A command line split into its arguments by the quoting of a desktop entry's
// Exec key (the freedesktop.org Desktop Entry rules), so that a line that
// works in a .desktop file works here, and no shell ever reads it:
// - arguments are separated by runs of blanks (space, tab, CR, LF); blanks
//   at either end are dropped;
// - a double-quoted part joins the argument it stands in, blanks and all;
//   inside it a backslash takes the next character literally when that is
//   one of  "  `  $  \  , and is itself literal before any other character;
//   "" gives an empty argument;
// - outside double quotes every other character is literal: a backslash, a
//   single quote, ; | & < > $ ( ) ` * ? ~ #  mean nothing more than
//   themselves;
// - no field codes: a % is an ordinary character (%f stays %f, %% stays %%).
// The line is taken as it is read from the settings, with no string escapes
// (\s, \n) of the desktop file's own on top.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The arguments of `line`, or none when a double quote is not closed (a
// backslash at the end inside quotes leaves it open too). Bytes above 127
// pass through unchanged, so UTF-8 stays as it was.
[[nodiscard]] std::optional<std::vector<std::string>> SplitExecLine(std::string_view line);

}  // namespace tovrin
