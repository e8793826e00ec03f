// Programs started apart from this one, for real: what they are started
// with, that nothing of ours reaches them, that none is left a zombie, and
// what a program that cannot start raises.
#include "platform/DetachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::platform {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteProgram(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_all) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
}

// Asks until it has ended; a hang guard, not a measure.
bool EndsSoon(DetachedProcess& process) {
    for (int i = 0; i < 1000; ++i) {
        if (process.Ended()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// No child of this process is left, ended or not.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(DetachedProcessTest, RunsInASessionOfItsOwnOnTheNullDeviceWithNothingOfOursAndIsReaped) {
    const test::ScratchFolder folder("detached");
    const fs::path probe = folder / "probe";
    const fs::path report = folder / "report";
    // What the shell that runs the probe was started with. Signals from 32
    // on are left out: glibc keeps two of them for itself, which its spawn
    // leaves ignored.
    WriteProgram(probe,
                 "#!/bin/sh\n"
                 "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                 "[ -e /proc/$$/fd/$2 ] && inherited=\"fd $2 open\"\n"
                 "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && leader='session leader'\n"
                 "blocked=$(grep ^SigBlk: /proc/$$/status | cut -f2)\n"
                 "ignored=$(( 0x$(grep ^SigIgn: /proc/$$/status | cut -f2) & 0x7fffffff ))\n"
                 "printf '%s\\n' \"$fds\" \"$inherited\" \"$leader\" \"blocked $blocked\" \"ignored $ignored\" >\"$1.part\"\n"
                 "mv \"$1.part\" \"$1\"\n");
    // A descriptor that a program started the plain way would inherit (above
    // those the shell takes for itself), a signal ignored and one blocked, as
    // the program may hold them.
    constexpr int kInheritable = 50;
    ASSERT_EQ(::dup2(STDIN_FILENO, kInheritable), kInheritable);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t maskBefore;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &maskBefore), 0);

    DetachedProcess process("\"" + probe.string() + "\" \"" + report.string() + "\"", {std::to_string(kInheritable)});

    ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
    ::sigaction(SIGPIPE, &before, nullptr);
    ::close(kInheritable);
    ASSERT_TRUE(EndsSoon(process));
    EXPECT_EQ(FileText(report), "/dev/null\n/dev/null\n/dev/null\n"
                                "\n"
                                "session leader\n"
                                "blocked 0000000000000000\n"
                                "ignored 0\n");
    EXPECT_TRUE(process.Ended()) << "stays ended";
    EXPECT_TRUE(NoChildLeft());
}

TEST(DetachedProcessTest, AProgramFoundInPathRunsAndOneLeftRunningIsNotWaitedFor) {
    const test::ScratchFolder folder("detached");
    const fs::path gate = folder / "gate";
    {
        DetachedProcess waiting("sh -c \"while [ ! -e \\\"$0\\\" ]; do sleep 0.02; done\"", {gate.string()});
        EXPECT_FALSE(waiting.Ended());
    }
    DetachedProcess quick("true", {});
    EXPECT_TRUE(EndsSoon(quick));
    std::ofstream(gate) << "open";
    // The first one was left running; whoever takes it over reaps it (here the test).
    EXPECT_GT(::waitpid(-1, nullptr, 0), 0);
    EXPECT_TRUE(NoChildLeft());
}

TEST(DetachedProcessTest, AProgramThatCannotStartRaisesWhyAndLeavesNoChild) {
    const test::ScratchFolder folder("detached");
    WriteProgram(folder / "not executable", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
    WriteProgram(folder / "no interpreter line", "echo hello\n");
    fs::create_directory(folder / "a folder");
    const std::string at = folder.Path().string() + "/";
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"\"" + at + "missing\" x", at + "missing: No such file or directory"},
        {"tovrin-no-such-command-anywhere", "tovrin-no-such-command-anywhere: No such file or directory"},
        {"\"" + at + "not executable\"", at + "not executable: Permission denied"},
        {"\"" + at + "no interpreter line\"", at + "no interpreter line: Exec format error"},
        {"\"" + at + "a folder\"", at + "a folder: Permission denied"},
        {"\"unclosed x", "the command line has a double quote that is not closed"},
        {" \t ", "the command line names no program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const test::Raised raised = test::RaisedBy([&] { DetachedProcess process(c.line, {"10.0.0.2"}); });
        EXPECT_EQ(raised.className, "EProcessStartError");
        EXPECT_EQ(raised.message, c.message);
        EXPECT_TRUE(NoChildLeft());
    }
}

}  // namespace
}  // namespace tovrin::platform
