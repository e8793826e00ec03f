// Tovrin's Windows release under Wine, as a user gets it: the installer puts
// the program, its shortcut, its entry among the installed programs and (when
// chosen) its start at sign-in in place, the installed program fetches from a
// loopback service and saves its ten values, and the uninstaller takes it all
// away again, the settings only when asked to. The zip's program runs the same.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Menus.h"
#include "ui/win32/NotifyIcon.h"
#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrin";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kSettingsKey = TOVRIN_SETTINGS_KEY;
constexpr const char* kAddress = "198.51.100.20\r\n";

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path))) return {};
    const fs::path folder(path);
    CoTaskMemFree(path);
    return folder.string();
}

// Where a per-user installation goes, and its shortcut.
// (FOLDERID_UserProgramFiles, which Wine 8 does not know.)
std::string InstallFolder() { return KnownFolder(FOLDERID_LocalAppData) + "\\Programs\\Tovrin"; }
std::string InstalledProgram() { return InstallFolder() + "\\Tovrin.exe"; }
std::string Shortcut() { return KnownFolder(FOLDERID_Programs) + "\\Tovrin.lnk"; }

// Runs a command line to its end; its exit code, or -1.
int RunToItsEnd(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// The target of a shell link, through the shell's own reader.
std::string ShortcutTarget(const std::string& link) {
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink)))) {
        return "(no shell link)";
    }
    std::string target = "(unreadable)";
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(fs::path(link).wstring().c_str(), STGM_READ))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0))) target = fs::path(path).string();
        }
        file->Release();
    }
    shellLink->Release();
    return target;
}

// The visible top-level window whose caption starts with `prefix`, in any process.
HWND WindowCaptioned(const std::string& prefix) {
    struct Search {
        const std::string& prefix;
        HWND found = nullptr;
    } search{prefix};
    EnumWindows(
        [](HWND window, LPARAM state) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(state);
            if (!IsWindowVisible(window) || WindowText(window).rfind(s.prefix, 0) != 0) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The uninstaller copies itself away and runs from there, so the call
// returns at once: the run is over once what it removes is gone.
bool UninstallerDone() { return !fs::exists(InstallFolder()) && !RegistryKeyExists(kUninstallKey); }

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Whatever an earlier run left: uninstalled, settings and all.
        if (RegistryKeyExists(kUninstallKey)) {
            RunToItsEnd(RegistryString(kUninstallKey, "UninstallString") + " /S /RemoveSettings");
            Eventually(UninstallerDone);
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin");
    }
    void TearDown() override {
        if (RegistryKeyExists(kUninstallKey)) {
            RunToItsEnd(RegistryString(kUninstallKey, "UninstallString") + " /S /RemoveSettings");
            Eventually(UninstallerDone);
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        CoUninitialize();
    }

    // Starts `program` against a loopback service named in its settings and
    // checks a whole run: the address shown, the title from the file's name,
    // the close, the ten values saved.
    static void RunsAndSavesItsSettings(const std::string& program) {
        LoopbackAddressService service(kAddress);
        SetRegistryString(kSettingsKey, "ServiceHost", service.HostAndPort());
        StartedProgram tovrin(program);
        ASSERT_TRUE(tovrin.Started()) << program;
        HWND window = nullptr;
        ASSERT_TRUE(Eventually([&] { return (window = tovrin.MainWindow()) != nullptr; }))
            << "no window showed: " << tovrin.DescribeBoxes();
        EXPECT_TRUE(Eventually([&] { return WindowText(MemoOf(window)) == kAddress; }))
            << WindowText(MemoOf(window)) << tovrin.DescribeBoxes();
        const HWND application = tovrin.WindowOfClass("TApplication");
        ASSERT_NE(application, nullptr);
        EXPECT_EQ(WindowText(application), "Tovrin") << "the taskbar's title, from Tovrin.exe";
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(tovrin.ExitCode(), 0);
        EXPECT_EQ(RegistryValueCount(std::string(kSettingsKey) + "\\TForm1"), 10u);
    }

    Winsock winsock;
};

// Install, run, uninstall: with the start at sign-in chosen and the settings
// kept, and without it and with the settings removed.
TEST_F(InstallerTest, SilentInstallRunsAndSilentUninstallLeavesOnlyWhatItWasToldTo) {
    const struct {
        const char* what;
        const char* installOptions;
        bool startsAtSignIn;
        const char* uninstallOptions;
        bool settingsKept;
    } cases[] = {
        {"start at sign-in, settings kept", " /S /StartAtLogin", true, " /S", true},
        {"no start at sign-in, settings removed", " /S", false, " /S /RemoveSettings", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunToItsEnd("\"" + WindowsPath(TOVRIN_WINDOWS_SETUP) + "\"" + c.installOptions), 0);

        const std::string folder = InstallFolder();
        for (const char* file : {"Tovrin.exe", "Uninstall.exe", "ReadMe.txt", "Licence.txt"}) {
            EXPECT_TRUE(fs::exists(folder + "\\" + file)) << file;
        }
        EXPECT_TRUE(fs::path(ShortcutTarget(Shortcut())) == fs::path(InstalledProgram())) << ShortcutTarget(Shortcut());
        const struct {
            const char* name;
            std::string value;
        } entry[] = {
            {"DisplayName", "Tovrin"},
            {"DisplayVersion", TOVRIN_VERSION},
            {"Publisher", "The Tovrin developers"},
            {"URLInfoAbout", TOVRIN_HOMEPAGE},
            {"HelpLink", TOVRIN_HOMEPAGE},
            {"DisplayIcon", InstalledProgram() + ",0"},
            {"InstallLocation", folder},
            {"UninstallString", "\"" + folder + "\\Uninstall.exe\""},
            {"QuietUninstallString", "\"" + folder + "\\Uninstall.exe\" /S"},
        };
        for (const auto& value : entry) EXPECT_EQ(RegistryString(kUninstallKey, value.name), value.value) << value.name;
        SYSTEMTIME today{};
        GetLocalTime(&today);
        char installDate[16];
        std::snprintf(installDate, sizeof installDate, "%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
        EXPECT_EQ(RegistryString(kUninstallKey, "InstallDate"), installDate) << "the day of the installation";
        const auto kilobytes = static_cast<DWORD>(fs::file_size(InstalledProgram()) / 1024);
        EXPECT_GE(RegistryDword(kUninstallKey, "EstimatedSize"), kilobytes);
        EXPECT_LT(RegistryDword(kUninstallKey, "EstimatedSize"), kilobytes + 512);
        EXPECT_EQ(RegistryString(kRunKey, "Tovrin"),
                  c.startsAtSignIn ? "\"" + InstalledProgram() + "\"" : std::string("(absent)"));

        RunsAndSavesItsSettings(InstalledProgram());

        EXPECT_EQ(RunToItsEnd(RegistryString(kUninstallKey, "UninstallString") + c.uninstallOptions), 0);
        ASSERT_TRUE(Eventually(UninstallerDone)) << "the program's folder or its entry stayed";
        EXPECT_FALSE(fs::exists(Shortcut()));
        EXPECT_FALSE(RegistryValueExists(kRunKey, "Tovrin"));
        EXPECT_EQ(RegistryKeyExists(kSettingsKey), c.settingsKept);
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    }
}

// The uninstaller run as from the list of installed programs: it asks
// before it removes the settings, and removes them when told yes.
TEST_F(InstallerTest, TheUninstallerAsksBeforeRemovingTheSettings) {
    ASSERT_EQ(RunToItsEnd("\"" + WindowsPath(TOVRIN_WINDOWS_SETUP) + "\" /S"), 0);
    SetRegistryString(kSettingsKey, "ServiceHost", "127.0.0.1:9");
    ASSERT_EQ(RunToItsEnd(RegistryString(kUninstallKey, "UninstallString")), 0);

    // Its first page: "Uninstall" (the dialog's default button) goes on.
    HWND page = nullptr;
    ASSERT_TRUE(Eventually([&] { return (page = WindowCaptioned("Tovrin Uninstall")) != nullptr; }));
    PostMessageA(page, WM_COMMAND, IDOK, 0);
    HWND question = nullptr;
    ASSERT_TRUE(Eventually([&] {
        question = nullptr;
        EnumWindows(
            [](HWND window, LPARAM found) -> BOOL {
                if (!IsBoxWindow(window) || !IsWindowVisible(window)) return TRUE;
                if (BoxMessage(window).find("Remove Tovrin's settings") == std::string::npos) return TRUE;
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&question));
        return question != nullptr;
    })) << "no question about the settings";
    EXPECT_NE(BoxMessage(question).find("HKEY_CURRENT_USER\\" + std::string(kSettingsKey)), std::string::npos)
        << BoxMessage(question);
    EXPECT_TRUE(RegistryKeyExists(kSettingsKey)) << "nothing removed before the answer";
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(Eventually([] { return !RegistryKeyExists(kSettingsKey); }));
    ASSERT_TRUE(Eventually(UninstallerDone));
    // Its last page: "Close".
    PostMessageA(page, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(Eventually([] { return WindowCaptioned("Tovrin Uninstall") == nullptr; }));
}

UINT CommandOf(app::TrayItem item) {
    return ui::win32::kTrayFirstCommand + static_cast<UINT>(app::Id(item));
}

// The installer's start at sign-in and the installed program's menu are one
// setting. Changed behind the running program's back, the menu reads it anew
// when it opens: choosing "Start at login" then turns it on, not off.
TEST_F(InstallerTest, TheMenuReadsTheInstallersStartAtSignIn) {
    ASSERT_EQ(RunToItsEnd("\"" + WindowsPath(TOVRIN_WINDOWS_SETUP) + "\" /S /StartAtLogin"), 0);
    LoopbackAddressService service(kAddress);
    SetRegistryString(kSettingsKey, "ServiceHost", service.HostAndPort());
    SetRegistryDword(kSettingsKey, "TrayIcon", 1);
    StartedProgram tovrin(InstalledProgram());
    ASSERT_TRUE(Eventually([&] { return tovrin.MainWindow() != nullptr; }))
        << "no window showed: " << tovrin.DescribeBoxes();
    const HWND tray = FindWindowA(ui::win32::kNotifyIconWindowClass, ui::win32::kTrayIconWindowName);
    ASSERT_NE(tray, nullptr);

    // Off behind its back: the mark it read at start says on.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin");
    PostMessageA(tray, ui::win32::kNotifyIconMessage, ui::win32::kTrayIconId, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(Eventually([&] {
        for (HWND candidate : WindowsOfProcess(tovrin.Id())) {
            if (ClassOf(candidate) == "#32768" && IsWindowVisible(candidate)) menu = candidate;
        }
        return menu != nullptr;
    })) << "no menu opened";
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(menu); }));

    PostMessageA(tray, WM_COMMAND, CommandOf(app::TrayItem::StartAtLogin), 0);
    EXPECT_TRUE(Eventually([] { return RegistryValueExists(kRunKey, "Tovrin"); })) << "turned on, as the menu showed off";
    EXPECT_EQ(RegistryString(kRunKey, "Tovrin"), "\"" + InstalledProgram() + "\"");
    PostMessageA(tray, WM_COMMAND, CommandOf(app::TrayItem::StartAtLogin), 0);
    EXPECT_TRUE(Eventually([] { return !RegistryValueExists(kRunKey, "Tovrin"); }));
    PostMessageA(tovrin.MainWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(tovrin.ExitCode(), 0);
}

TEST_F(InstallerTest, TheZipsProgramRunsTheSame) {
    RunsAndSavesItsSettings(WindowsPath(TOVRIN_UNZIPPED_PROGRAM));
}

}  // namespace
}  // namespace tovrin::testing
