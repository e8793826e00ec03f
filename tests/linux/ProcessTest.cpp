// The whole program in a child process: how a run ends, by its exit code.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Startup.h"
#include "ui/MessageBox.h"
#include "ui/UiTestSeam.h"
#include "ui/Timer.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/LockHolder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptDone.h"
#include "tests/support/ScriptedServer.h"

extern char** environ;

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using settings::ForTesting::StoreProbe;

int ExitCodeOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A start-up that fails: the window's timer is refused while it loads. The
// program runs in a forked child of this single-threaded test (no service
// thread exists yet), which reports its boxes through a pipe and closes them.
TEST(ProcessTest, TimerRefusedWhileTheWindowLoadsEndsWithTheLastResortBox) {
    const test::ScratchFolder folder("process");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        const int out = pipeFds[1];
        ui::ForTesting::SetModalBoxObserver([out](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            const std::string report = box.windowTitle().toStdString() + "|" + box.text().toStdString() + "\n";
            [[maybe_unused]] const auto written = ::write(out, report.data(), report.size());
            box.done(QMessageBox::Ok);
        });
        ui::ForTesting::SetSystemTimerLimit(0);
        char name[] = "tovrin";
        char* argv[] = {name, nullptr};
        ::_exit(RunTovrin(1, argv, "127.0.0.1:9"));
    }
    ::close(pipeFds[1]);
    std::string boxes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) boxes.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    EXPECT_EQ(ExitCodeOf(pid), 1);

    // The address is where the failure was raised, relative to the module.
    const std::string prefix = "Application Error|Exception EReadError in module process_tests at ";
    ASSERT_EQ(boxes.substr(0, prefix.size()), prefix) << boxes;
    const std::string address = boxes.substr(prefix.size(), 8);
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
    EXPECT_EQ(boxes.substr(prefix.size() + 8), ".\nError reading Timer1.OnTimer: Not enough timers available.\n\n");
}

// The real program against a loopback service named in its settings file.
class RealProgram {
public:
    RealProgram() {
        settings::SettingsStore store = Store();
        store.OpenApplicationKey();
        StoreProbe::WriteString(store, "", "ServiceHost", service.Host());
    }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    [[nodiscard]] settings::SettingsStore Store() const {
        return settings::SettingsStore(folder_ / "tovrin" / "registry.reg", "Software\\tovrin");
    }

    // Starts it, waits for its first fetch, sends `signal` and gives the exit code.
    int RunUntil(int signal) {
        service.SetAskingToClose(true);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);
            ::execl(TOVRIN_EXECUTABLE, TOVRIN_EXECUTABLE, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The service asks the program to close the connection, so the close
        // tells that its first fetch is over.
        EXPECT_TRUE(service.AwaitClientCloses(1)) << "the first fetch did not end";
        ::kill(pid, signal);
        return ExitCodeOf(pid);
    }

    // Where the program fetches from, when not from `service`.
    void UseService(const std::string& host) { StoreProbe::WriteString(Store(), "", "ServiceHost", host); }

    test::AddressService service;

    class Running;
    struct Launch {
        // The program with its boxes reported (tests/support/ObservedTovrin.cpp), or as it ships.
        bool observed = true;
        // SIGTERM already sent, and held back by a blocked mask, when the program starts.
        bool terminationPendingAtStart = false;
    };
    [[nodiscard]] Running Start(Launch launch);

    [[nodiscard]] const fs::path& Folder() const noexcept { return folder_.Path(); }

private:
    test::ScratchFolder folder_{"real"};
};

// A started program: the boxes it reports, and its end awaited with a
// deadline, so that a program that runs on fails the test instead of hanging it.
class RealProgram::Running {
public:
    Running(const RealProgram& program, Launch launch) {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
        boxes_ = ends[0];
        // Everything the child needs is made before the fork: the test's server threads run on.
        std::vector<std::string> settings = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + program.Folder().string(),
                                             "TOVRIN_TEST_BOX_FD=" + std::to_string(ends[1])};
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view name(*entry);
            if (!name.starts_with("QT_QPA_PLATFORM=") && !name.starts_with("XDG_CONFIG_HOME=")) environment.push_back(*entry);
        }
        for (auto& entry : settings) environment.push_back(entry.data());
        environment.push_back(nullptr);
        const char* executable = launch.observed ? TOVRIN_OBSERVED_EXECUTABLE : TOVRIN_EXECUTABLE;
        char* const arguments[] = {const_cast<char*>(executable), nullptr};
        sigset_t termination;
        sigemptyset(&termination);
        sigaddset(&termination, SIGTERM);

        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            if (launch.terminationPendingAtStart) {
                ::sigprocmask(SIG_BLOCK, &termination, nullptr);
                ::kill(::getpid(), SIGTERM);
            }
            ::execve(executable, arguments, environment.data());
            ::_exit(127);
        }
        ::close(ends[1]);
    }
    ~Running() {
        if (pid_ > 0) (void)ExitCode(std::chrono::seconds(0));
        ::close(boxes_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // Waits until the program has reported `count` boxes in all; false when it
    // did not within a generous time.
    bool AwaitBoxes(std::size_t count) {
        for (int waited = 0; boxes.size() < count && waited < 15000; waited += 10) {
            pollfd entry{boxes_, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0 && !ReadBoxes()) break;
        }
        return boxes.size() >= count;
    }

    void Signal(int signal) const { ::kill(pid_, signal); }

    // The exit code; -1 when the program had not ended by the deadline and was killed.
    int ExitCode(std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
        int status = 0;
        pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == 0 && AwaitEnd(deadline)) ended = ::waitpid(pid_, &status, 0);
        if (ended == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
            return -1;
        }
        pid_ = 0;
        while (ReadBoxes()) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Each box as "caption|text", in the order they opened.
    std::vector<std::string> boxes;

private:
    // Waits for the child's end on a process descriptor, which becomes
    // readable when the child ends; false when the deadline passed first.
    [[nodiscard]] bool AwaitEnd(std::chrono::milliseconds deadline) const {
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (process < 0) {
            ADD_FAILURE() << "no process descriptor for the program: " << std::strerror(errno);
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + deadline;
        int ready = 0;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd entry{process, POLLIN, 0};
            ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (ready >= 0 || errno != EINTR) break;
        }
        ::close(process);
        return ready > 0;
    }

    // Reads what the program reported; false at its end.
    bool ReadBoxes() {
        char buffer[4096];
        const ssize_t n = ::read(boxes_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            boxes.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        return true;
    }

    pid_t pid_ = 0;
    int boxes_ = -1;
    std::string pending_;
};

RealProgram::Running RealProgram::Start(Launch launch) { return Running(*this, launch); }

TEST(ProcessTest, TerminationSignalsCloseTheWindowAndEndWithZero) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        RealProgram program;
        EXPECT_EQ(program.RunUntil(signal), 0);
        EXPECT_EQ(program.service.Requests(), 1);
        EXPECT_EQ(StoreProbe::ValueNames(program.Store(), "TForm1").size(), 10u) << "the close saved the settings";
    }
}

// As a session's end stops it: the service of the settings file is used, and
// the settings are saved.
TEST(ProcessTest, RealProgramUsesTheServiceOfItsSettingsAndSavesOnSigterm) {
    RealProgram program;
    StoreProbe::WriteString(program.Store(), "TForm1", "OkresE_Text", " 3 ");
    EXPECT_EQ(program.RunUntil(SIGTERM), 0);
    EXPECT_EQ(program.service.Requests(), 1);

    const settings::SettingsStore store = program.Store();
    EXPECT_EQ(store.ReadString("", "ServiceHost", ""), program.service.Host()) << "nothing writes the override";
    EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "<none>"), "3");
    EXPECT_EQ(store.ReadString("TForm1", "Visible", "<none>"), "0");
    EXPECT_EQ(StoreProbe::ValueNames(store, "TForm1").size(), 10u);
}

// Log-off before the network is up: the service refuses, so the first box is
// open before the window ever shows. The signal closes it and ends the run;
// the restore ran, so the close saves.
TEST(ProcessTest, SigtermWhileTheFirstBoxIsOpenEndsWithZeroAndSaves) {
    RealProgram program;
    const std::uint16_t refusing = [] {
        const test::ScriptedServer gone([](test::ServerConnection&) {});
        return gone.Port();
    }();
    program.UseService("127.0.0.1:" + std::to_string(refusing));
    RealProgram::Running running = program.Start({});
    ASSERT_TRUE(running.AwaitBoxes(1));
    running.Signal(SIGTERM);
    EXPECT_EQ(running.ExitCode(), 0);
    EXPECT_EQ(running.boxes, (std::vector<std::string>{"tovrin|Socket Error # 10061 Connection refused."}));
    EXPECT_EQ(StoreProbe::ValueNames(program.Store(), "TForm1").size(), 10u);
    EXPECT_EQ(program.Store().ReadString("TForm1", "OkresE_Text", "<none>"), "5");
}

// Failed ticks stack boxes, one a second with this period; one signal closes
// them all and ends the run.
TEST(ProcessTest, OneSigtermEndsARunWithStackedBoxes) {
    RealProgram program;
    program.service.SetFailing(true);
    StoreProbe::WriteString(program.Store(), "TForm1", "OkresE_Text", "41589600");  // an interval of 1024 ms
    RealProgram::Running running = program.Start({});
    ASSERT_TRUE(running.AwaitBoxes(3));
    running.Signal(SIGTERM);
    EXPECT_EQ(running.ExitCode(), 0);
    for (const auto& box : running.boxes) EXPECT_EQ(box, "tovrin|HTTP/1.1 500 Oops.");
    EXPECT_EQ(StoreProbe::ValueNames(program.Store(), "TForm1").size(), 10u);
    EXPECT_EQ(program.Store().ReadString("TForm1", "OkresE_Text", "<none>"), "41589600");
}

// A service that holds the fetch: the signal ends the fetch, quietly, and the
// close runs at once.
struct HoldingService {
    const char* name;
    const char* period;
    // Answers on one connection; tells `holding` once it holds a fetch.
    std::function<void(test::ServerConnection&, test::ScriptDone& holding)> script;
};

void PrintTo(const HoldingService& c, std::ostream* out) { *out << c.name; }

class HeldFetchTest : public testing::TestWithParam<HoldingService> {};

TEST_P(HeldFetchTest, SigtermEndsTheFetchAndTheRunWithZeroAndSaves) {
    const HoldingService& c = GetParam();
    test::ScriptDone holding;
    test::ScriptedServer server([&](test::ServerConnection& connection) { c.script(connection, holding); });
    RealProgram program;
    program.UseService(server.HostAndPort());
    StoreProbe::WriteString(program.Store(), "TForm1", "OkresE_Text", c.period);
    RealProgram::Running running = program.Start({});
    holding.Await();
    running.Signal(SIGTERM);
    EXPECT_EQ(running.ExitCode(), 0) << "a deadline of 5 s, where the service would hold the fetch for 30 s";
    EXPECT_TRUE(running.boxes.empty()) << running.boxes.front();
    EXPECT_EQ(StoreProbe::ValueNames(program.Store(), "TForm1").size(), 10u);
    EXPECT_EQ(program.Store().ReadString("TForm1", "OkresE_Text", "<none>"), c.period);
}

const std::string kAddressReply = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n10.0.0.1\n";

INSTANTIATE_TEST_SUITE_P(
    Services, HeldFetchTest,
    testing::Values(
        // The first fetch, while the window is still hidden and the loop has not run.
        HoldingService{"NeverAnswers", "5",
                       [](test::ServerConnection& connection, test::ScriptDone& holding) {
                           if (connection.ReadRequestHead().empty()) return;
                           holding.Tell();
                           connection.WaitForClientClose(std::chrono::seconds(30));
                       }},
        HoldingService{"OneByteASecond", "5",
                       [](test::ServerConnection& connection, test::ScriptDone& holding) {
                           if (connection.ReadRequestHead().empty()) return;
                           holding.Tell();
                           for (const char byte : kAddressReply) {
                               if (!connection.Send(std::string_view(&byte, 1))) return;
                               std::this_thread::sleep_for(std::chrono::seconds(1));
                           }
                       }},
        // A fetch at a tick, from the main loop with the window shown.
        HoldingService{"AnswersOnceThenNeverAgain", "41589600",
                       [](test::ServerConnection& connection, test::ScriptDone& holding) {
                           if (connection.ReadRequestHead().empty()) return;
                           connection.Send(kAddressReply);
                           if (connection.ReadRequestHead().empty()) return;
                           holding.Tell();
                           connection.WaitForClientClose(std::chrono::seconds(30));
                       }}),
    [](const testing::TestParamInfo<HoldingService>& tested) { return std::string(tested.param.name); });

// Another program holds the settings file's lock and never lets go, as a copy
// stopped in the middle of a save would. The program waits for it a while,
// then says so, and a termination request cuts the wait short: the run ends
// with zero at once, and the file stays as it was.
struct HeldLockCase {
    const char* name;
    // Without it, the restore waits for the lock to create the key; with
    // it, the restore needs no lock and the save at the end waits.
    bool applicationKey;
    // What comes before the signal: the box that tells of the lock, or the
    // first fetch, done; or else, a second into the run, the signal
    // comes during the restore's wait.
    enum class Before { LockBox, FirstFetch, RestoreWaiting } before;
};

void PrintTo(const HeldLockCase& c, std::ostream* out) { *out << c.name; }

class HeldLockTest : public testing::TestWithParam<HeldLockCase> {};

TEST_P(HeldLockTest, SigtermEndsTheRunWithZeroAndTheFileStaysAsItWas) {
    const HeldLockCase& c = GetParam();
    RealProgram program;
    program.service.SetAskingToClose(true);
    const fs::path file = program.Folder() / "tovrin" / "registry.reg";
    if (!c.applicationKey) {
        // Another program's key only; the address service is then the built-in
        // one, which nothing answers.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "Windows Registry Editor Version 5.00\r\n\r\n"
            << "[HKEY_CURRENT_USER\\Software\\other]\r\n\"x\"=\"1\"\r\n\r\n";
    }
    const std::string before = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    const fs::path lockFile = fs::path(file) += ".lock";
    const test::LockHolder holder(lockFile);
    ASSERT_TRUE(holder.Holding());

    RealProgram::Running running = program.Start({});
    switch (c.before) {
        case HeldLockCase::Before::LockBox: ASSERT_TRUE(running.AwaitBoxes(1)); break;
        case HeldLockCase::Before::FirstFetch: ASSERT_TRUE(program.service.AwaitClientCloses(1)); break;
        case HeldLockCase::Before::RestoreWaiting: std::this_thread::sleep_for(std::chrono::seconds(1)); break;
    }
    running.Signal(SIGTERM);
    EXPECT_EQ(running.ExitCode(), 0) << "a deadline of 5 s, where the lock is held for a minute";
    if (c.before == HeldLockCase::Before::LockBox) {
        EXPECT_EQ(running.boxes.front(), "tovrin|The settings file " + file.string() +
                                             " is locked by another program (" + lockFile.string() +
                                             "); it is left as it is.");
    } else {
        EXPECT_TRUE(running.boxes.empty()) << running.boxes.front();
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, HeldLockTest,
    testing::Values(HeldLockCase{"RestoreGivesUpAndSays", false, HeldLockCase::Before::LockBox},
                    HeldLockCase{"SignalDuringTheRestoresWait", false, HeldLockCase::Before::RestoreWaiting},
                    HeldLockCase{"SignalWithTheWindowShownAndTheSaveWaiting", true, HeldLockCase::Before::FirstFetch}),
    [](const testing::TestParamInfo<HeldLockCase>& tested) { return std::string(tested.param.name); });

// With the switches for notices and the tray icon off, the program is the
// same as without them: the same requests on the wire, and after the close
// the same settings file, byte for byte (the window's ten values as the
// offscreen platform's 800x800 screen and its frame give them). The second
// fetch, at the first tick, tells that the window has been shown.
TEST(ProcessTest, WithTheSwitchesOffTheRequestsAndTheStoredFileAreUnchanged) {
    const struct {
        const char* what;
        const char* switches;  // lines under the application's key, kept as they are
    } cases[] = {
        {"no switches", ""},
        {"both off", "\"NotifyOnChange\"=dword:00000000\r\n\"TrayIcon\"=\"1\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mutex mutex;
        std::vector<std::string> requests;
        test::ScriptDone twoAnswered;
        test::ScriptedServer server([&](test::ServerConnection& connection) {
            const std::string head = connection.ReadRequestHead();
            if (head.empty()) return;
            connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 9\r\n\r\n10.0.0.1\n");
            const std::lock_guard lock(mutex);
            requests.push_back(head);
            if (requests.size() == 2) twoAnswered.Tell();
        });
        RealProgram program;
        const fs::path file = program.Folder() / "tovrin" / "registry.reg";
        const std::string applicationKey = "Windows Registry Editor Version 5.00\r\n\r\n"
                                           "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
                                           "\"ServiceHost\"=\"" + server.HostAndPort() + "\"\r\n" + c.switches + "\r\n";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << applicationKey << "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
            << "\"OkresE_Text\"=\"41589600\"\r\n\r\n";  // an interval of 1024 ms

        RealProgram::Running running = program.Start({.observed = false});
        twoAnswered.Await();
        running.Signal(SIGTERM);
        EXPECT_EQ(running.ExitCode(), 0);

        const std::lock_guard lock(mutex);
        const std::string request = "GET /ip.php3 HTTP/1.1\r\n"
                                    "Content-Type: text/html\r\n"
                                    "Host: " + server.HostAndPort() + "\r\n"
                                    "Accept: text/html, */*\r\n"
                                    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                                    "\r\n";
        EXPECT_EQ(requests, (std::vector<std::string>{request, request}));
        std::ifstream in(file, std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, applicationKey +
                              "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
                              "\"OkresE_Text\"=\"41589600\"\r\n"
                              "\"FormVersion\"=\"0\"\r\n"
                              "\"Flags\"=\"0\"\r\n"
                              "\"ShowCmd\"=\"1\"\r\n"
                              "\"PixelsPerInch\"=\"96\"\r\n"
                              "\"MinMaxPos(800x800)\"=\"-1,-1,-1,-1\"\r\n"
                              "\"MinMaxPos\"=\"-1,-1,-1,-1\"\r\n"
                              "\"NormPos(800x800)\"=\"243,327,428,354\"\r\n"
                              "\"NormPos\"=\"243,327,428,354\"\r\n"
                              "\"Visible\"=\"0\"\r\n"
                              "\r\n");
    }
}

// A signal that comes before the program is even running is kept until it
// can be honoured: the window is never shown, nothing is fetched, nothing is
// saved, and the run ends with zero.
TEST(ProcessTest, SigtermPendingAtStartEndsTheRunBeforeTheWindowShows) {
    RealProgram program;
    RealProgram::Running running = program.Start({.observed = false, .terminationPendingAtStart = true});
    EXPECT_EQ(running.ExitCode(), 0);
    EXPECT_EQ(program.service.Requests(), 0);
    EXPECT_TRUE(StoreProbe::ValueNames(program.Store(), "TForm1").empty());
}

}  // namespace
}  // namespace tovrin::app
