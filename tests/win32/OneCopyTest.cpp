// One copy of tovrin.exe while its tray icon is on, under Wine: a second
// start ends with 0 and brings the first copy's window to the front; a copy
// under another name runs beside it; two copies started together leave one;
// a first copy ended by force does not keep the next from running; with the
// icon off copies run side by side.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

constexpr const char* kProgramKey = "Software\\tovrin";
// The same program under another name: its key is its own.
constexpr const char* kOtherName = "tovrin-other";
constexpr const char* kOtherKey = "Software\\tovrin-other";

std::string ProgramPath() { return WindowsPath(TOVRIN_EXECUTABLE); }

// The service to ask, the tray icon switch, and a refresh every five minutes.
void WriteSettings(const std::string& key, const std::string& serviceHost, bool trayIcon) {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    SetRegistryString(key, "ServiceHost", serviceHost);
    SetRegistryDword(key, "TrayIcon", trayIcon ? 1 : 0);
    SetRegistryString(key + "\\TForm1", "OkresE_Text", "5");
}

// Its window once it shows, or null.
HWND WindowOf(const StartedProgram& program) {
    HWND window = nullptr;
    Eventually([&] { return (window = program.MainWindow()) != nullptr; });
    return window;
}

bool InFront(HWND window) {
    return ::IsWindowVisible(window) != FALSE && ::IsIconic(window) == FALSE && ::GetForegroundWindow() == window;
}

// The polite end: the close box. The exit code.
int Close(const StartedProgram& program) {
    if (const HWND window = program.MainWindow()) ::PostMessageA(window, WM_CLOSE, 0, 0);
    return program.ExitCode();
}

class OneCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSettings(kProgramKey, service.HostAndPort(), true);
        WriteSettings(kOtherKey, service.HostAndPort(), true);
    }
    void TearDown() override {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kProgramKey);
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kOtherKey);
        if (!otherPath.empty()) ::DeleteFileA(otherPath.c_str());
    }

    // A copy of tovrin.exe under the other name, in the temporary folder.
    std::string OtherProgram() {
        char folder[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, folder);
        otherPath = std::string(folder) + kOtherName + ".exe";
        ::CopyFileA(ProgramPath().c_str(), otherPath.c_str(), FALSE);
        return otherPath;
    }

    Winsock winsock;
    LoopbackAddressService service{"10.0.0.1\n"};
    std::string otherPath;
};

TEST_F(OneCopyTest, ASecondStartEndsWithZeroAndBringsTheFirstWindowToTheFront) {
    StartedProgram first(ProgramPath());
    ASSERT_TRUE(first.Started()) << ProgramPath();
    const HWND window = WindowOf(first);
    ASSERT_NE(window, nullptr) << "no window showed";
    ASSERT_TRUE(Eventually([&] { return InFront(window); })) << "the first window is in front";

    ::ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(Eventually([&] { return ::IsIconic(window) != FALSE; }));
    StartedProgram second(ProgramPath());
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(Eventually([&] { return InFront(window); })) << "the minimized window is restored and in front";

    // Below another program's window: the copy under another name runs
    // beside this one and takes the front.
    StartedProgram beside(OtherProgram());
    const HWND besideWindow = WindowOf(beside);
    ASSERT_NE(besideWindow, nullptr) << "the copy under another name runs";
    ASSERT_TRUE(Eventually([&] { return InFront(besideWindow); }));
    StartedProgram third(ProgramPath());
    EXPECT_EQ(third.ExitCode(), 0);
    EXPECT_TRUE(Eventually([&] { return InFront(window); })) << "the first window comes back to the front";
    EXPECT_EQ(beside.ExitCode(std::chrono::milliseconds(0)), -1) << "the other copy runs on";
    EXPECT_EQ(Close(beside), 0);
    EXPECT_EQ(Close(first), 0);
}

TEST_F(OneCopyTest, TwoCopiesStartedTogetherLeaveOne) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        StartedProgram one(ProgramPath());
        StartedProgram two(ProgramPath());
        const StartedProgram* ended = nullptr;
        ASSERT_TRUE(Eventually([&] {
            if (one.ExitCode(std::chrono::milliseconds(0)) != -1) ended = &one;
            if (two.ExitCode(std::chrono::milliseconds(0)) != -1) ended = &two;
            return ended != nullptr;
        }));
        const StartedProgram& running = ended == &one ? two : one;
        EXPECT_EQ(ended->ExitCode(), 0);
        EXPECT_NE(WindowOf(running), nullptr) << "the other one shows its window";
        EXPECT_EQ(running.ExitCode(std::chrono::milliseconds(0)), -1) << "and runs on";
        EXPECT_EQ(Close(running), 0);
    }
}

TEST_F(OneCopyTest, AFirstCopyEndedByForceDoesNotKeepTheNextFromRunning) {
    {
        StartedProgram killed(ProgramPath());
        ASSERT_NE(WindowOf(killed), nullptr);
        // The end of StartedProgram: TerminateProcess, as a crash or the task manager would.
    }
    StartedProgram next(ProgramPath());
    const HWND window = WindowOf(next);
    ASSERT_NE(window, nullptr) << "the start after a killed copy runs";
    StartedProgram after(ProgramPath());
    EXPECT_EQ(after.ExitCode(), 0) << "and a start after it is sent to it";
    EXPECT_TRUE(Eventually([&] { return InFront(window); }));
    EXPECT_EQ(Close(next), 0);
}

TEST_F(OneCopyTest, WithTheIconOffCopiesRunSideBySide) {
    WriteSettings(kProgramKey, service.HostAndPort(), false);
    StartedProgram one(ProgramPath());
    StartedProgram two(ProgramPath());
    EXPECT_NE(WindowOf(one), nullptr);
    EXPECT_NE(WindowOf(two), nullptr);
    EXPECT_EQ(one.ExitCode(std::chrono::milliseconds(0)), -1);
    EXPECT_EQ(two.ExitCode(std::chrono::milliseconds(0)), -1);
    EXPECT_EQ(Close(one), 0);
    EXPECT_EQ(Close(two), 0);
}

}  // namespace
}  // namespace tovrin::testing
