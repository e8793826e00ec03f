#pragma once
// A program started apart from this one: no window, no console, its input
// and output the null device, in a session (Linux) or with no console
// (Windows) of its own, and never through a shell. The program is asked now
// and then whether it has ended; nobody waits for it.
// - Linux: the command line is split by the desktop entry's quoting
//   (base/ExecLine.h); the first argument is the program, looked for in PATH
//   unless it holds a slash. The ended program is reaped when asked about.
// - Windows: the program is the first argument as CommandLineToArgvW reads
//   the line, looked for beside the system's programs and in PATH, ".exe"
//   added when it has no extension; it gets the line as written, the extra
//   arguments after it, and splits it by the same rule.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"

namespace tovrin::platform {

// The program did not start; the message names it and says what the system said.
TOVRIN_EXCEPTION_CLASS(EProcessStartError, Exception);

// Why `commandLine` names no program to start, in the words a start would
// fail with; none when it names one (whether that program is there and runs
// only a start tells).
[[nodiscard]] std::optional<std::string> CommandLineProblem(std::string_view commandLine);

class DetachedProcess {
public:
    // Starts the program `commandLine` names, `extra` after the arguments the
    // line gives it. Each extra argument must need no quoting on either port
    // (no blank, no quote, no backslash). Raises EProcessStartError when the
    // line names no program, or the program is not there or cannot run.
    DetachedProcess(std::string_view commandLine, const std::vector<std::string>& extra);
    // Leaves the program running.
    ~DetachedProcess();
    DetachedProcess(const DetachedProcess&) = delete;
    DetachedProcess& operator=(const DetachedProcess&) = delete;

    // Whether the program has ended (then, on Linux, reaped: no zombie stays).
    [[nodiscard]] bool Ended() noexcept;

private:
    struct Port;
    std::unique_ptr<Port> port_;
};

}  // namespace tovrin::platform
