// The real program started with arguments, or without a display: what it
// prints, and how it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using settings::ForTesting::StoreProbe;

struct Outcome {
    int exitCode = -1;        // -1 when a signal ended it
    int signal = 0;           // the signal that ended it, 0 after an exit
    std::string out;
    std::string err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// A settings folder of its own whose ServiceHost names a loopback service, so
// a run that does open its window fetches from here and nowhere else.
class Sandbox {
public:
    Sandbox() {
        settings::SettingsStore store(folder_ / "tovrin" / "registry.reg", "Software\\tovrin");
        store.OpenApplicationKey();
        StoreProbe::WriteString(store, "", "ServiceHost", service.Host());
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Runs the program with `arguments`; `environment` sets (or, with no value,
    // removes) variables. With `closeAfterFirstFetch` it is sent SIGTERM once
    // it has asked the service.
    Outcome Run(const std::vector<std::string>& arguments,
                const std::map<std::string, std::optional<std::string>>& environment,
                bool closeAfterFirstFetch = false) {
        // Everything the child needs is built here: the service's thread is
        // running, so the child may only call async-signal-safe functions.
        std::map<std::string, std::optional<std::string>> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const auto equals = text.find('=');
            if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        variables["XDG_CONFIG_HOME"] = folder_.Path().string();
        for (const auto& [name, value] : environment) variables[name] = value;
        std::vector<std::string> entries;
        for (const auto& [name, value] : variables) {
            if (value) entries.push_back(name + "=" + *value);
        }
        std::vector<char*> envp;
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{TOVRIN_EXECUTABLE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        int out[2];
        int err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            for (const int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
            ::execve(TOVRIN_EXECUTABLE, argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        if (closeAfterFirstFetch) {
            for (int waited = 0; service.Requests() == 0 && waited < 20000; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::kill(pid, SIGTERM);
        }
        Outcome outcome;
        outcome.out = ReadAll(out[0]);
        outcome.err = ReadAll(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            outcome.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            outcome.signal = WTERMSIG(status);
        }
        return outcome;
    }

    test::AddressService service;

private:
    test::ScratchFolder folder_{"cli"};
};

// No window system at all: a run that tried to open its window would fail.
const std::map<std::string, std::optional<std::string>> kNoDisplay{
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};

TEST(CommandLineTest, HelpPrintsUsageAndExitsWithoutAWindow) {
    const std::vector<std::vector<std::string>> cases{
        {"--help"},
        {"-h"},
        {"-?"},
        {"--no-such-option", "word", "--help"},     // other arguments do not stop it
        {"-platform", "offscreen", "--help"},       // nor do the toolkit's own options
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        Sandbox sandbox;
        const Outcome outcome = sandbox.Run(arguments, kNoDisplay);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out.rfind("Usage: tovrin [options]\n", 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find("--version"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("tovrin(1)"), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(sandbox.service.Requests(), 0);
    }
}

TEST(CommandLineTest, VersionPrintsTheProjectVersionAndExitsWithoutAWindow) {
    for (const std::string option : {"--version", "-v"}) {
        SCOPED_TRACE(option);
        Sandbox sandbox;
        const Outcome outcome = sandbox.Run({option}, kNoDisplay);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        // The version, then the copyright line and the licence.
        EXPECT_EQ(outcome.out.rfind(std::string("tovrin ") + TOVRIN_VERSION + "\n" + TOVRIN_COPYRIGHT + "\n", 0), 0u)
            << outcome.out;
        EXPECT_NE(outcome.out.find("MIT License"), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(sandbox.service.Requests(), 0);
    }
}

// Qt alone would abort here with a core dump and several lines of diagnostics.
TEST(CommandLineTest, WithoutADisplayItSaysSoInOneLineAndExitsWithOne) {
    struct Case {
        const char* what;
        std::map<std::string, std::optional<std::string>> environment;
        std::string line;
    };
    const std::vector<Case> cases{
        {"nothing set", kNoDisplay,
         "tovrin: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"},
        {"an X display nobody serves",
         {{"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}},
         "tovrin: cannot open a window: the display \":4711\" cannot be reached.\n"},
        {"a platform that does not exist",
         {{"QT_QPA_PLATFORM", "no-such-platform"}},
         "tovrin: cannot open a window: the window platform \"no-such-platform\" could not be started.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        const Outcome outcome = sandbox.Run({}, c.environment);
        EXPECT_EQ(outcome.signal, 0) << "ended by a signal";
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, c.line);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(sandbox.service.Requests(), 0);
    }
}

// Anything else on the command line is ignored: the window opens and fetches.
// "-reverse" is one of Qt's options; read as bundled short options it would
// hold a "-v".
TEST(CommandLineTest, OtherArgumentsAreIgnoredAndTheWindowStarts) {
    const std::vector<std::vector<std::string>> cases{
        {"--no-such-option", "word"},
        {"-reverse"},
        {"-stylesheet", "/nonexistent.qss"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        Sandbox sandbox;
        const Outcome outcome = sandbox.Run(arguments, {{"QT_QPA_PLATFORM", "offscreen"}}, true);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(sandbox.service.Requests(), 1);
        EXPECT_EQ(outcome.out, "");
    }
}

}  // namespace
}  // namespace tovrin::app
