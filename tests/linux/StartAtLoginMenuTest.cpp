// "Start at login" in the tray menu over what the system really holds: on
// Linux the autostart entry in a temporary XDG_CONFIG_HOME, on Windows (under
// Wine) the Run value in the registry of the test's Wine prefix. The same
// cases on both; the menu opens through the port as a right click opens it.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/Menus.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "platform/ProgramImage.h"
#include "platform/StartAtLogin.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/stat.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#endif

namespace tovrin::app {
namespace {

using Probe = ui::ForTesting::TrayProbe;

#ifdef _WIN32
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

ui::TApplication& Application() {
    static int argc = 1;
    static char name[] = "start_at_login_tests";
    static char* argv[] = {name, nullptr};
    static ui::TApplication application(argc, argv);
    return application;
}

// The system's side, reached as an installer or the user would reach it.
class SystemState {
public:
    SystemState() { Remove(); }
    ~SystemState() { Remove(); }

    // The Run value an installer writes: the program's path in quotes, here
    // in other letter case, which Windows' paths ignore.
    void SetOnByHand() const { Write(CharUpperCopy("\"" + platform::ExecutablePath() + "\"")); }
    // A Run value for another copy of the program: not this one's start.
    void SetOtherProgramByHand() const { Write("\"C:\\Elsewhere\\Tovrin.exe\""); }
    void SetOffByHand() const { Remove(); }

    [[nodiscard]] bool Present() const { return Read() != kAbsent; }
    // What the program wrote names the program, quoted.
    [[nodiscard]] bool NamesThisProgram() const { return Read() == "\"" + platform::ExecutablePath() + "\""; }

    static void Write(const std::string& command, DWORD type = REG_SZ) {
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin", type, command.c_str(),
                                  static_cast<DWORD>(command.size() + 1)),
                  ERROR_SUCCESS);
    }

private:
    static constexpr const char* kAbsent = "(none)";
    static std::string CharUpperCopy(std::string text) {
        for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return text;
    }
    static void Remove() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin"); }
    static std::string Read() {
        char text[1024] = {};
        DWORD bytes = sizeof text;
        if (RegGetValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin", RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS) {
            return kAbsent;
        }
        return text;
    }
};
#else
namespace fs = std::filesystem;

ui::TApplication& Application() { return *ui::TApplication::Instance(); }

// The system's side: a temporary XDG_CONFIG_HOME, reached as the user would.
class SystemState {
public:
    SystemState() {
        char folder[] = "/tmp/tovrin-autostart-XXXXXX";
        if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
        folder_ = folder;
        ::setenv("XDG_CONFIG_HOME", folder, 1);
    }
    ~SystemState() {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(folder_);
    }

    // The entry the package ships, copied into the autostart folder by hand.
    void SetOnByHand() const {
        fs::create_directories(Entry().parent_path());
        std::ofstream(Entry()) << "[Desktop Entry]\nType=Application\nName=Tovrin\nExec=tovrin\n";
    }
    // Switched off in the desktop's settings, which keep the file.
    void SetOtherProgramByHand() const {
        fs::create_directories(Entry().parent_path());
        std::ofstream(Entry()) << "[Desktop Entry]\nType=Application\nName=Tovrin\nExec=tovrin\nHidden=true\n";
    }
    void SetOffByHand() const { fs::remove(Entry()); }

    [[nodiscard]] bool Present() const { return fs::exists(Entry()); }
    [[nodiscard]] bool NamesThisProgram() const {
        std::ifstream in(Entry());
        const std::string text(std::istreambuf_iterator<char>(in), {});
        return text.find("\nExec=\"" + platform::ExecutablePath() + "\"\n") != std::string::npos;
    }

    // The autostart folder cannot be made: a file stands in its place.
    void Block() const { std::ofstream(folder_ / "autostart") << "in the way"; }

    // A FIFO where the entry goes: opened to read, it would wait for a writer.
    void PutFifo() const {
        fs::create_directories(Entry().parent_path());
        ASSERT_EQ(::mkfifo(Entry().c_str(), 0600), 0);
    }
    // The entry kept in a dotfiles folder, its place in the autostart folder
    // a link to it; `content` empty for a link that leads nowhere yet.
    void LinkToDotfile(const std::string& content) const {
        fs::create_directories(Entry().parent_path());
        fs::create_directories(Dotfile().parent_path());
        fs::permissions(Entry().parent_path(), fs::perms(0755));
        if (!content.empty()) std::ofstream(Dotfile()) << content;
        fs::create_symlink("../dotfiles/tovrin.desktop", Entry());
    }
    void LetOthersWriteInTheAutostartFolder() const { fs::permissions(Entry().parent_path(), fs::perms(0777)); }
    [[nodiscard]] bool EntryIsALinkToTheDotfile() const {
        return fs::is_symlink(Entry()) && fs::read_symlink(Entry()) == "../dotfiles/tovrin.desktop";
    }
    [[nodiscard]] std::string DotfileText() const {
        std::ifstream in(Dotfile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    [[nodiscard]] fs::path Entry() const { return folder_ / "autostart" / "tovrin.desktop"; }

private:
    [[nodiscard]] fs::path Dotfile() const { return folder_ / "dotfiles" / "tovrin.desktop"; }
    fs::path folder_;
};
#endif

class StartAtLoginMenuTest : public ::testing::Test {
protected:
    StartAtLoginMenuTest() : form([] { return ServiceHostChoice("127.0.0.1:9"); }) {
        ui::SetFailureReporter([this](const void*, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Exception& e) {
                failures.push_back(e.Message());
            }
        });
        Application().SetMainForm(form);
    }
    ~StartAtLoginMenuTest() override {
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    [[nodiscard]] bool Checked() { return Probe::ItemChecked(extras->Tray(), Id(TrayItem::StartAtLogin)); }

    SystemState system;  // first: the extras read it as they start
    TForm1 form;
    std::unique_ptr<DesktopExtras> extras =
        std::make_unique<DesktopExtras>(form, std::nullopt, OptIns{.notifyOnChange = false, .trayIcon = true},
                                        [](const ChangeNoticeText&) {});
    std::vector<std::string> failures;
};

// The installer's choice, or the user's by hand, is what the menu shows the
// next time it opens: the mark follows the system, not the program's last word.
TEST_F(StartAtLoginMenuTest, TheMarkIsReadFromTheSystemEachTimeTheMenuOpens) {
    EXPECT_EQ(Probe::ItemText(extras->Tray(), Id(TrayItem::StartAtLogin)), "Start at login");
    EXPECT_FALSE(Checked());
    const struct {
        const char* what;
        void (SystemState::*change)() const;
        bool checked;
    } steps[] = {
        {"set on by hand", &SystemState::SetOnByHand, true},
        {"set off by hand", &SystemState::SetOffByHand, false},
        {"on by hand again", &SystemState::SetOnByHand, true},
        {"another program's, or switched off", &SystemState::SetOtherProgramByHand, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const bool before = Checked();
        (system.*step.change)();
        EXPECT_EQ(Checked(), before) << "nothing is read until the menu opens";
        Probe::OpenMenu(extras->Tray());
        EXPECT_EQ(Checked(), step.checked);
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(StartAtLoginMenuTest, ChoosingTheItemWritesAndRemovesTheProgramsOwnEntry) {
    Probe::Click(extras->Tray(), Id(TrayItem::StartAtLogin));
    EXPECT_TRUE(Checked());
    EXPECT_TRUE(system.NamesThisProgram());
    EXPECT_TRUE(platform::StartsAtLogin());

    Probe::Click(extras->Tray(), Id(TrayItem::StartAtLogin));
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(system.Present());

    // An entry of another program's, or one switched off, is replaced by the program's own.
    system.SetOtherProgramByHand();
    Probe::OpenMenu(extras->Tray());
    Probe::Click(extras->Tray(), Id(TrayItem::StartAtLogin));
    EXPECT_TRUE(Checked());
    EXPECT_TRUE(system.NamesThisProgram());
    EXPECT_TRUE(failures.empty());
}

#ifdef _WIN32
// Which Run commands start this program, as Windows reads them.
TEST_F(StartAtLoginMenuTest, TheRunValueNamesThisProgramOrAnother) {
    const std::string path = platform::ExecutablePath();
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    char variable[] = "TOVRIN_TEST_FOLDER";
    SetEnvironmentVariableA(variable, folder.c_str());
    const struct {
        const char* what;
        std::string command;
        DWORD type;
        bool startsThis;
    } cases[] = {
        {"quoted", "\"" + path + "\"", REG_SZ, true},
        {"quoted, with arguments", "\"" + path + "\" --minimized", REG_SZ, true},
        {"blanks before the quote", "  \"" + path + "\"", REG_SZ, true},
        {"unquoted, as it stands", path, REG_SZ, true},
        {"an expandable folder", "\"%TOVRIN_TEST_FOLDER%" + path.substr(folder.size()) + "\"", REG_EXPAND_SZ, true},
        {"the same folder, another file", "\"" + folder + "\\other.exe\"", REG_SZ, false},
        {"a longer path that starts alike", "\"" + path + ".old\"", REG_SZ, false},
        {"the quote never closed", "\"" + path, REG_SZ, true},
        {"empty", "", REG_SZ, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SystemState::Write(c.command, c.type);
        EXPECT_EQ(platform::StartsAtLogin(), c.startsThis) << c.command;
    }
    const DWORD number = 1;
    RegSetKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin", REG_DWORD, &number, sizeof number);
    EXPECT_FALSE(platform::StartsAtLogin()) << "not a string";
    SetEnvironmentVariableA(variable, nullptr);
}
#endif

#ifndef _WIN32
TEST_F(StartAtLoginMenuTest, ARefusedWriteIsShownAndTheMarkStaysAsTheSystemIs) {
    system.Block();
    Probe::Click(extras->Tray(), Id(TrayItem::StartAtLogin));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("Tovrin cannot start at login: ", 0), 0u) << failures[0];
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(platform::StartsAtLogin());
}

// GLib would refuse an entry for a program whose path holds "%", so the menu
// refuses it as it refuses a path that is not UTF-8. Seen from a copy of
// these tests in such a folder, which runs this test alone.
TEST_F(StartAtLoginMenuTest, AProgramPathWithAPercentSignIsRefused) {
    const std::string self = platform::ExecutablePath();
    if (self.find('%') == std::string::npos) {
        char folder[] = "/tmp/tovrin-100%-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        const fs::path copy = fs::path(folder) / "start_at_login_menu_tests";
        fs::copy_file(self, copy);
        const std::string command = "'" + copy.string() +
                                    "' --gtest_filter=StartAtLoginMenuTest.AProgramPathWithAPercentSignIsRefused";
        const int status = std::system(command.c_str());
        fs::remove_all(folder);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy in a folder with % failed";
        return;
    }
    Probe::Click(extras->Tray(), Id(TrayItem::StartAtLogin));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Tovrin cannot start at login: " + self + ": Invalid argument.");
    EXPECT_FALSE(system.Present());
    EXPECT_FALSE(Checked());
}

// Neither the start of the extras nor the menu waits on a FIFO; it is no entry.
TEST_F(StartAtLoginMenuTest, AFifoInTheEntrysPlaceHoldsNothingAndCountsAsOff) {
    system.PutFifo();
    extras = std::make_unique<DesktopExtras>(form, std::nullopt, OptIns{.notifyOnChange = false, .trayIcon = true},
                                             [](const ChangeNoticeText&) {});
    Probe::OpenMenu(extras->Tray());
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(platform::StartsAtLogin());
    EXPECT_TRUE(failures.empty());
}

// A file far larger than an entry, switched off past its first 64 KiB, is off.
TEST_F(StartAtLoginMenuTest, AnEntryTooLargeToBeOneCountsAsOff) {
    system.SetOnByHand();
    std::ofstream(system.Entry(), std::ios::app) << std::string(70000, '#') << "\nHidden=true\n";
    Probe::OpenMenu(extras->Tray());
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(platform::StartsAtLogin());
}

// A link to a dotfile stays a link and the dotfile gets the program's entry,
// unless other users could have placed the link.
TEST_F(StartAtLoginMenuTest, ALinkedEntryIsWrittenThroughWhenTheLinkIsTheUsersOwn) {
    const std::string switchedOff = "[Desktop Entry]\nType=Application\nExec=tovrin\nHidden=true\n";
    const struct {
        const char* what;
        std::string dotfile;  // empty: the link leads nowhere yet
        bool othersMayWrite;
        bool written;
    } cases[] = {
        {"a dotfile switched off", switchedOff, false, true},
        {"a link that leads nowhere yet", "", false, true},
        {"a link in a folder others can write in", switchedOff, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SystemState place;
        place.LinkToDotfile(c.dotfile);
        if (c.othersMayWrite) place.LetOthersWriteInTheAutostartFolder();
        failures.clear();
        Probe::OpenMenu(extras->Tray());
        Probe::Click(extras->Tray(), Id(TrayItem::StartAtLogin));
        EXPECT_TRUE(place.EntryIsALinkToTheDotfile());
        EXPECT_EQ(Checked(), c.written);
        if (c.written) {
            EXPECT_TRUE(failures.empty());
            EXPECT_TRUE(place.NamesThisProgram());
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0], "Tovrin cannot start at login: " + place.Entry().string() +
                                       " is a symbolic link that is not written through: other users can write "
                                       "in the folder " + place.Entry().parent_path().string() + ".");
            EXPECT_EQ(place.DotfileText(), c.dotfile);
        }
    }
}
#endif

}  // namespace
}  // namespace tovrin::app
