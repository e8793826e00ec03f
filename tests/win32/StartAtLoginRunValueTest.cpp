// "Start at login" on Windows (under Wine): the system's side of the shared
// cases is the Run value in the registry of the test's Wine prefix; and which
// Run commands start this program, as Windows reads them.
#include <windows.h>

#include <string>

#include "platform/ProgramImage.h"
#include "platform/StartAtLogin.h"
#include "tests/app/StartAtLoginMenuTest.h"

namespace tovrin::app::start_at_login {
namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kAbsent = "(none)";

std::string CharUpperCopy(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

void Write(const std::string& command, DWORD type = REG_SZ) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin", type, command.c_str(),
                              static_cast<DWORD>(command.size() + 1)),
              ERROR_SUCCESS);
}

void Remove() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin"); }

std::string Read() {
    char text[1024] = {};
    DWORD bytes = sizeof text;
    if (RegGetValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin", RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS) {
        return kAbsent;
    }
    return text;
}

}  // namespace

ui::TApplication& Application() {
    static int argc = 1;
    static char name[] = "start_at_login_tests";
    static char* argv[] = {name, nullptr};
    static ui::TApplication application(argc, argv);
    return application;
}

SystemState::SystemState() { Remove(); }
SystemState::~SystemState() { Remove(); }

// The Run value an installer writes: the program's path in quotes, here in
// other letter case, which Windows' paths ignore.
void SystemState::SetOnByHand() const { Write(CharUpperCopy("\"" + platform::ExecutablePath() + "\"")); }
// A Run value for another copy of the program: not this one's start.
void SystemState::SetOtherProgramByHand() const { Write("\"C:\\Elsewhere\\Tovrin.exe\""); }
void SystemState::SetOffByHand() const { Remove(); }

bool SystemState::Present() const { return Read() != kAbsent; }
bool SystemState::NamesThisProgram() const { return Read() == "\"" + platform::ExecutablePath() + "\""; }

namespace {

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
        Write(c.command, c.type);
        EXPECT_EQ(platform::StartsAtLogin(), c.startsThis) << c.command;
    }
    const DWORD number = 1;
    RegSetKeyValueA(HKEY_CURRENT_USER, kRunKey, "Tovrin", REG_DWORD, &number, sizeof number);
    EXPECT_FALSE(platform::StartsAtLogin()) << "not a string";
    SetEnvironmentVariableA(variable, nullptr);
}

}  // namespace
}  // namespace tovrin::app::start_at_login
