// The history file on Linux: its place in the XDG state folder, for the user
// alone; copies appending at once losing no line; a copy killed while it
// appends losing at most the record it was writing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/HistoryStore.h"
#include "platform/HistoryFile.h"
#include "tests/support/CopiesInOrder.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;

HistoryRecord Record(std::string newAddress) {
    return {"2027-01-04T18:30:00Z", "2027-01-04T19:30:00+01:00", "IPv4", "", std::move(newAddress), "svc", ""};
}

// Sets an environment variable for one scope (none: unset), as it was after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

unsigned Mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::size_t LineBreaks(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Waits for a child and says whether it ended with 0.
bool EndedWell(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A child that appends `count` records named `prefix` and a number, in turn;
// forever when `count` is none.
pid_t StartAppender(const fs::path& file, const std::string& prefix, std::optional<int> count) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    try {
        for (int i = 0; !count || i < *count; ++i) AppendToHistory(file, Record(prefix + std::to_string(i)));
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(0);
}

TEST(HistoryFileTest, TheFileIsInTheStateFolder) {
    const struct {
        const char* stateHome;
        const char* path;
    } cases[] = {
        {"/var/state", "/var/state/tovrin/history.csv"},
        {nullptr, "/home/someone/.local/state/tovrin/history.csv"},
        {"", "/home/someone/.local/state/tovrin/history.csv"},
        {"relative/state", "/home/someone/.local/state/tovrin/history.csv"},
    };
    const ScopedVariable home("HOME", "/home/someone");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stateHome ? c.stateHome : "(unset)");
        const ScopedVariable state("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ(platform::HistoryFilePath(), fs::path(c.path));
    }
}

TEST(HistoryFileTest, TheFolderAndTheFilesAreTheUsersAlone) {
    const test::ScratchFolder scratch("history-modes");
    const fs::path file = scratch / "state" / "tovrin" / "history.csv";
    const mode_t mask = ::umask(0);
    AppendToHistory(file, Record("10.0.0.1"));
    ::umask(mask);
    EXPECT_EQ(Mode(file.parent_path()), 0700u);
    EXPECT_EQ(Mode(file.parent_path().parent_path()), 0700u) << "the state folder, made on the way";
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(Mode(file.string() + ".lock"), 0600u);
    // A rewrite (the bound reached) keeps it so.
    std::vector<HistoryRecord> full(kHistoryMaxRecords, Record("10.0.0.2"));
    platform::ReplaceSynced(file, HistoryFileText(full));
    AppendToHistory(file, Record("10.0.0.3"));
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(ReadHistory(file).back(), Record("10.0.0.3"));
}

TEST(HistoryFileTest, TwoCopiesAppendingAtOnceLoseNoLine) {
    const test::ScratchFolder scratch("history-two");
    const fs::path file = scratch / "tovrin" / "history.csv";
    constexpr int kEach = 500;
    const pid_t first = StartAppender(file, "a", kEach);
    const pid_t second = StartAppender(file, "b", kEach);
    ASSERT_TRUE(EndedWell(first));
    ASSERT_TRUE(EndedWell(second));

    const auto records = ReadHistory(file);
    ASSERT_EQ(records.size(), 2u * kEach);
    test::ExpectEachCopysRecordsInOrder(records, {"a", "b"}, kEach);
    EXPECT_EQ(LineBreaks(file), 2u * kEach + 1) << "one header, no empty or torn line";
}

TEST(HistoryFileTest, ACopyKilledWhileItAppendsLosesAtMostThatRecord) {
    const test::ScratchFolder scratch("history-kill");
    const fs::path file = scratch / "tovrin" / "history.csv";
    const pid_t writer = StartAppender(file, "", std::nullopt);
    // Killed at whatever point of an append it has reached once some are in.
    int status = 0;
    while (LineBreaks(file) < 200) {
        ASSERT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the writer ended by itself";
        ::usleep(1000);
    }
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);

    auto records = ReadHistory(file);
    ASSERT_GE(records.size(), 199u);
    for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].newAddress, std::to_string(i));
    AppendToHistory(file, Record("after"));
    records.push_back(Record("after"));
    EXPECT_EQ(ReadHistory(file), records);
}

}  // namespace
}  // namespace tovrin::app
