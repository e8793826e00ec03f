// "Start at login" in the tray menu: the same cases on both ports, over the
// system's side of each (StartAtLoginMenuTest.h); the menu opens through the
// port as a right click opens it.
#include "tests/app/StartAtLoginMenuTest.h"

#include "platform/StartAtLogin.h"

namespace tovrin::app::start_at_login {
namespace {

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

}  // namespace
}  // namespace tovrin::app::start_at_login
