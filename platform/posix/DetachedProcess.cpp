#include "platform/DetachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/ExecLine.h"
#include "base/ScopeGuard.h"

extern char** environ;

namespace tovrin::platform {
namespace {

[[noreturn]] void Fail(std::string_view program, int error) {
    throw EProcessStartError(std::string(program) + ": " + std::strerror(error));
}

constexpr const char* kUnclosedQuote = "the command line has a double quote that is not closed";
constexpr const char* kNoProgram = "the command line names no program";

}  // namespace

std::optional<std::string> CommandLineProblem(std::string_view commandLine) {
    const auto arguments = SplitExecLine(commandLine);
    if (!arguments) return kUnclosedQuote;
    if (arguments->empty() || arguments->front().empty()) return kNoProgram;
    return std::nullopt;
}

struct DetachedProcess::Port {
    pid_t pid = -1;
};

DetachedProcess::DetachedProcess(std::string_view commandLine, const std::vector<std::string>& extra)
    : port_(std::make_unique<Port>()) {
    auto arguments = SplitExecLine(commandLine);
    if (!arguments) throw EProcessStartError(kUnclosedQuote);
    if (arguments->empty()) throw EProcessStartError(kNoProgram);
    arguments->insert(arguments->end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    argv.reserve(arguments->size() + 1);
    for (std::string& argument : *arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) Fail(argv[0], error);
    const ScopeGuard freeActions([&] { ::posix_spawn_file_actions_destroy(&actions); });
    posix_spawnattr_t attributes;
    if (const int error = ::posix_spawnattr_init(&attributes); error != 0) Fail(argv[0], error);
    const ScopeGuard freeAttributes([&] { ::posix_spawnattr_destroy(&attributes); });

    // Its input and output the null device, and nothing else of ours open in it.
    int error = 0;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (error == 0) error = ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A session of its own, so that neither a signal to our process group nor
    // the end of our terminal reaches it; every signal as a new program has it
    // (we ignore or block some), and none blocked.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (error == 0) {
        error = ::posix_spawnattr_setflags(&attributes,
                                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes, &all);
    if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes, &none);
    if (error != 0) Fail(argv[0], error);

    // posix_spawnp tells a program that is not there or cannot run by its
    // result (the exec's error), and never hands a file without #! to a shell.
    error = ::posix_spawnp(&port_->pid, argv[0], &actions, &attributes, argv.data(), environ);
    if (error != 0) Fail(argv[0], error);
}

DetachedProcess::~DetachedProcess() {
    // Reaped now if it has ended; one still running is reaped by whoever
    // takes it over when this program ends.
    (void)Ended();
}

bool DetachedProcess::Ended() noexcept {
    if (port_->pid < 0) return true;
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(port_->pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return false;
    // Ended, or reaped already by someone else (ECHILD): either way it is gone.
    port_->pid = -1;
    return true;
}

}  // namespace tovrin::platform
