// The whole program in a child process: how a run ends, by its exit code.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/Startup.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "settings/SettingsStore.h"
#include "tests/support/AddressService.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;

int ExitCodeOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A start-up that fails: the window's timer is refused while it loads. The
// program runs in a forked child of this single-threaded test (no service
// thread exists yet), which reports its boxes through a pipe and closes them.
TEST(ProcessTest, TimerRefusedWhileTheWindowLoadsEndsWithTheLastResortBox) {
    char folder[] = "/tmp/tovrin-process-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", folder, 1);
        const int out = pipeFds[1];
        ui::SetModalBoxObserver([out](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            const std::string report = box.windowTitle().toStdString() + "|" + box.text().toStdString() + "\n";
            [[maybe_unused]] const auto written = ::write(out, report.data(), report.size());
            box.done(QMessageBox::Ok);
        });
        ui::TTimer::SetSystemTimerLimit(0);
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
    fs::remove_all(folder);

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
        char folder[] = "/tmp/tovrin-real-XXXXXX";
        if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
        folder_ = folder;
        settings::SettingsStore store = Store();
        store.OpenApplicationKey();
        store.WriteString("", "ServiceHost", service.Host());
    }
    ~RealProgram() { fs::remove_all(folder_); }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    [[nodiscard]] settings::SettingsStore Store() const {
        return settings::SettingsStore(folder_ / "tovrin" / "registry.reg", "Software\\tovrin");
    }

    // Starts it, waits for its first fetch, sends `signal` and gives the exit code.
    int RunUntil(int signal) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
            ::execl(TOVRIN_EXECUTABLE, TOVRIN_EXECUTABLE, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int waited = 0; service.Requests() == 0 && waited < 10000; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(pid, signal);
        return ExitCodeOf(pid);
    }

    test::AddressService service;

private:
    fs::path folder_;
};

TEST(ProcessTest, TerminationSignalsCloseTheWindowAndEndWithZero) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        RealProgram program;
        EXPECT_EQ(program.RunUntil(signal), 0);
        EXPECT_EQ(program.service.Requests(), 1);
        EXPECT_EQ(program.Store().ValueNames("TForm1").size(), 10u) << "the close saved the settings";
    }
}

// As a session's end stops it: the service of the settings file is used, and
// the settings are saved.
TEST(ProcessTest, RealProgramUsesTheServiceOfItsSettingsAndSavesOnSigterm) {
    RealProgram program;
    program.Store().WriteString("TForm1", "OkresE_Text", " 3 ");
    EXPECT_EQ(program.RunUntil(SIGTERM), 0);
    EXPECT_EQ(program.service.Requests(), 1);

    const settings::SettingsStore store = program.Store();
    EXPECT_EQ(store.ReadString("", "ServiceHost", ""), program.service.Host()) << "nothing writes the override";
    EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "<none>"), "3");
    EXPECT_EQ(store.ReadString("TForm1", "Visible", "<none>"), "0");
    EXPECT_EQ(store.ValueNames("TForm1").size(), 10u);
}

}  // namespace
}  // namespace tovrin::app
