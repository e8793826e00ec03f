#pragma once
// The few command-line options a desktop program is expected to answer
// without opening a window. Every other argument is ignored, and the options
// of the window toolkit itself (-platform, -display, ...) are left to it.
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::ui {

// The text to print for --help (-h) or --version (-v); none when the program
// should start its window. `name` is the program's name, `version` its version;
// `notice` (copyright and licence, ending in a line break) follows the version line.
[[nodiscard]] std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv, std::string_view name,
                                                           std::string_view version, std::string_view description,
                                                           std::string_view notice = {});

}  // namespace tovrin::ui
