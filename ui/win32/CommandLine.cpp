#include "ui/CommandLine.h"

#include <cstdio>

#include "ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

enum class Asked { Nothing, Help, Version };

Asked WhatIsAsked(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "/?") return Asked::Help;
        if (argument == "-v" || argument == "--version") return Asked::Version;
    }
    return Asked::Nothing;
}

// A program of the window subsystem has no console of its own: when it was
// started from one without its output redirected, the answer goes to the
// console of the program that started it.
void ReachTheConsole() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) return;
    [[maybe_unused]] FILE* reopened = std::freopen("CONOUT$", "w", stdout);
}

}  // namespace

std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv, std::string_view name,
                                             std::string_view version, std::string_view description,
                                             std::string_view notice) {
    const Asked asked = WhatIsAsked(argc, argv);
    if (asked == Asked::Nothing) return std::nullopt;
    ReachTheConsole();
    std::string answer(name);
    if (asked == Asked::Version) return answer.append(" ").append(version).append("\n").append(notice);
    return "Usage: " + answer + " [options]\n" + std::string(description) +
           "\n\nOptions:\n"
           "  -?, -h, --help  Displays this help.\n"
           "  -v, --version   Displays version information.\n";
}

}  // namespace tovrin::ui
