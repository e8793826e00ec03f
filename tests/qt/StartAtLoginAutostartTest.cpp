// "Start at login" on Linux: the system's side of the shared cases is the
// autostart entry in a temporary XDG_CONFIG_HOME, reached as the user would;
// and a folder that cannot be written.
#include <stdlib.h>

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

// The autostart folder cannot be made: a file stands in its place.
void BlockTheAutostartFolder() { std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart") << "in the way"; }

TEST_F(StartAtLoginMenuTest, ARefusedWriteIsShownAndTheMarkStaysAsTheSystemIs) {
    BlockTheAutostartFolder();
    Probe::Click(extras->Tray(), TrayItem::StartAtLogin);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("Tovrin cannot start at login: ", 0), 0u) << failures[0];
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(platform::StartsAtLogin());
}

}  // namespace
}  // namespace tovrin::app::start_at_login
