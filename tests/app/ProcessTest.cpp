// The whole program in a child process: how a run ends, by its exit code.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <filesystem>

#include "app/Startup.h"
#include "settings/SettingsStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "tests/support/AddressService.h"

namespace tovrin::app {
namespace {

struct ChildRun {
    int exitCode = -1;
    std::string boxes;  // every box's caption and text, as the child saw them
};

// Runs the program in a child; `prepare` runs in the child first. Boxes are
// reported through a pipe and closed at once. `whileRunning` runs in the
// parent with the child's pid.
ChildRun RunChild(const std::function<void()>& prepare, const std::string& service,
                  const std::function<void(pid_t)>& whileRunning = nullptr) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char settingsFolder[] = "/tmp/tovrin-process-XXXXXX";
        if (::mkdtemp(settingsFolder) != nullptr) ::setenv("XDG_CONFIG_HOME", settingsFolder, 1);
        const int out = pipeFds[1];
        ui::SetModalBoxObserver([out](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            const std::string report = box.windowTitle().toStdString() + "|" + box.text().toStdString() + "\n";
            [[maybe_unused]] const auto written = ::write(out, report.data(), report.size());
            box.done(QMessageBox::Ok);
        });
        prepare();
        char name[] = "tovrin";
        char* argv[] = {name, nullptr};
        const int code = RunTovrin(1, argv, service);
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    if (whileRunning) whileRunning(pid);
    ChildRun run;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) run.boxes.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST(ProcessTest, TimerRefusedWhileTheWindowLoadsEndsWithTheLastResortBox) {
    const ChildRun run = RunChild([] { ui::TTimer::SetSystemTimerLimit(0); }, "127.0.0.1:9");
    EXPECT_EQ(run.exitCode, 1);
    // The address is where the failure was raised, relative to the module.
    const std::string prefix = "Application Error|Exception EReadError in module process_tests at ";
    ASSERT_EQ(run.boxes.substr(0, prefix.size()), prefix) << run.boxes;
    const std::string address = run.boxes.substr(prefix.size(), 8);
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
    EXPECT_EQ(run.boxes.substr(prefix.size() + 8),
              ".\nError reading Timer1.OnTimer: Not enough timers available.\n\n");
}

TEST(ProcessTest, TerminationSignalsCloseTheWindowAndEndWithZero) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        test::AddressService service;
        const ChildRun run = RunChild([] {}, service.Host(), [&](pid_t pid) {
            while (service.Requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(pid, signal);
        });
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.boxes, "");
    }
}

// The real program, as a session's end stops it: against a loopback service
// named in the settings file, ended by SIGTERM, leaving its settings saved.
TEST(ProcessTest, RealProgramUsesTheServiceOfItsSettingsAndSavesOnSigterm) {
    test::AddressService service;
    char folder[] = "/tmp/tovrin-real-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::filesystem::path file = std::filesystem::path(folder) / "tovrin" / "registry.reg";
    settings::SettingsStore store(file, "Software\\tovrin");
    ASSERT_TRUE(store.OpenApplicationKey());
    store.WriteString("", "ServiceHost", service.Host());
    store.WriteString("TForm1", "OkresE_Text", " 3 ");

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", folder, 1);
        ::execl(TOVRIN_EXECUTABLE, TOVRIN_EXECUTABLE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int waited = 0; service.Requests() == 0 && waited < 10000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(service.Requests(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(store.ReadString("", "ServiceHost", ""), service.Host()) << "nothing writes the override";
    EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "<none>"), "3");
    EXPECT_EQ(store.ReadString("TForm1", "Visible", "<none>"), "0");
    EXPECT_EQ(store.ValueNames("TForm1").size(), 10u);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovrin::app
