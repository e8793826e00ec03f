// "Start at login" on Linux: the system's side of the shared cases is the
// autostart entry in a temporary XDG_CONFIG_HOME, reached as the user would;
// and a folder that cannot be written.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/ProgramImage.h"
#include "platform/StartAtLogin.h"
#include "tests/app/StartAtLoginMenuTest.h"

namespace tovrin::app::start_at_login {
namespace {

namespace fs = std::filesystem;

fs::path EntryIn(const std::string& folder) { return fs::path(folder) / "autostart" / "tovrin.desktop"; }

}  // namespace

ui::TApplication& Application() { return *ui::TApplication::Instance(); }

SystemState::SystemState() {
    char folder[] = "/tmp/tovrin-autostart-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = folder;
    ::setenv("XDG_CONFIG_HOME", folder, 1);
}

SystemState::~SystemState() {
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder_);
}

// The entry the package ships, copied into the autostart folder by hand.
void SystemState::SetOnByHand() const {
    fs::create_directories(EntryIn(folder_).parent_path());
    std::ofstream(EntryIn(folder_)) << "[Desktop Entry]\nType=Application\nName=Tovrin\nExec=tovrin\n";
}

// Switched off in the desktop's settings, which keep the file.
void SystemState::SetOtherProgramByHand() const {
    fs::create_directories(EntryIn(folder_).parent_path());
    std::ofstream(EntryIn(folder_)) << "[Desktop Entry]\nType=Application\nName=Tovrin\nExec=tovrin\nHidden=true\n";
}

void SystemState::SetOffByHand() const { fs::remove(EntryIn(folder_)); }

bool SystemState::Present() const { return fs::exists(EntryIn(folder_)); }

bool SystemState::NamesThisProgram() const {
    std::ifstream in(EntryIn(folder_));
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return text.find("\nExec=\"" + platform::ExecutablePath() + "\"\n") != std::string::npos;
}

namespace {

// The scratch folder the fixture's SystemState (the latest one made) put in
// XDG_CONFIG_HOME, and the places of the entry and of a dotfile in it.
fs::path Folder() { return fs::path(std::getenv("XDG_CONFIG_HOME")); }
fs::path Entry() { return EntryIn(Folder().string()); }
fs::path Dotfile() { return Folder() / "dotfiles" / "tovrin.desktop"; }

// A FIFO where the entry goes: opened to read, it would wait for a writer.
void PutFifo() {
    fs::create_directories(Entry().parent_path());
    ASSERT_EQ(::mkfifo(Entry().c_str(), 0600), 0);
}
// The entry kept in a dotfiles folder, its place in the autostart folder a
// link to it; `content` empty for a link that leads nowhere yet.
void LinkToDotfile(const std::string& content) {
    fs::create_directories(Entry().parent_path());
    fs::create_directories(Dotfile().parent_path());
    fs::permissions(Entry().parent_path(), fs::perms(0755));
    if (!content.empty()) std::ofstream(Dotfile()) << content;
    fs::create_symlink("../dotfiles/tovrin.desktop", Entry());
}
void LetOthersWriteInTheAutostartFolder() { fs::permissions(Entry().parent_path(), fs::perms(0777)); }
bool EntryIsALinkToTheDotfile() {
    return fs::is_symlink(Entry()) && fs::read_symlink(Entry()) == "../dotfiles/tovrin.desktop";
}
std::string DotfileText() {
    std::ifstream in(Dotfile());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The autostart folder cannot be made: a file stands in its place.
void BlockTheAutostartFolder() { std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart") << "in the way"; }

TEST_F(StartAtLoginMenuTest, ARefusedWriteIsShownAndTheMarkStaysAsTheSystemIs) {
    BlockTheAutostartFolder();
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
    PutFifo();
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
    std::ofstream(Entry(), std::ios::app) << std::string(70000, '#') << "\nHidden=true\n";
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
        LinkToDotfile(c.dotfile);
        if (c.othersMayWrite) LetOthersWriteInTheAutostartFolder();
        failures.clear();
        Probe::OpenMenu(extras->Tray());
        Probe::Click(extras->Tray(), Id(TrayItem::StartAtLogin));
        EXPECT_TRUE(EntryIsALinkToTheDotfile());
        EXPECT_EQ(Checked(), c.written);
        if (c.written) {
            EXPECT_TRUE(failures.empty());
            EXPECT_TRUE(place.NamesThisProgram());
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0], "Tovrin cannot start at login: " + Entry().string() +
                                       " is a symbolic link that is not written through: other users can write "
                                       "in the folder " + Entry().parent_path().string() + ".");
            EXPECT_EQ(DotfileText(), c.dotfile);
        }
    }
}
}  // namespace
}  // namespace tovrin::app::start_at_login
