// The change notice and the tray menu around the real main window, under the
// offscreen platform, against a scripted address service on loopback and a
// real settings file. The menu is driven through the tray icon object: the
// offscreen platform has no tray to click in (tests/linux/desktop/tray_and_notices.py
// clicks the real one over D-Bus).
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/Menus.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "ui/Application.h"
#include "ui/Clipboard.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"
#include "settings/RegistryException.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using settings::ForTesting::StoreProbe;

constexpr const char* kKey = "Software\\tovrin";

class DesktopExtrasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure inside a menu click arrives here as its message text, so a test can count and
        // read it. The lambda holds `this`, hence the reset in TearDown.
        ui::SetFailureReporter(
            [this](const void*, std::exception_ptr failure) { failures.push_back(test::RaisedBy(failure).message); });
    }
    void TearDown() override {
        // Runs after the test body, when its Window is already destroyed; neither the reporter
        // with its captured fixture nor the main form may stay registered for the next test.
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    [[nodiscard]] SettingsLocation Location() const { return SettingsLocation{folder_ / "registry.reg", kKey}; }
    // A new store for each call, so a check reads through its own object instead of one held by
    // the window or its extras.
    [[nodiscard]] settings::SettingsStore Store() const { return settings::SettingsStore(Location().file, kKey); }
    // The raw bytes, to show that a refused write left the file as it was. A file that cannot be
    // opened gives an empty string.
    [[nodiscard]] std::string FileBytes() const {
        std::ifstream in(Location().file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The window with its extras, the notices they give recorded.
    struct Window {
        // Form and extras get the same location and so share one settings file. The switches come
        // from the test, not from that file: both can be on while the file holds neither value.
        Window(DesktopExtrasTest& test, OptIns switches)
            : form([&test] { return test.service.Host(); }, test.Location()),
              extras(form, test.Location(), switches, [this](const ChangeNoticeText& n) { notices.push_back(n); }) {
            ui::TApplication::Instance()->SetMainForm(form);
        }
        // The order of these members matters: `notices` must exist before `extras` can record into
        // it, and `extras` is built after `form` and destroyed before it, so that it can still
        // unhook from OnReply.
        std::vector<ChangeNoticeText> notices;
        TForm1 form;
        DesktopExtras extras;
    };

    test::AddressService service;
    std::vector<std::string> failures;

private:
    test::ScratchFolder folder_{"extras"};
};

TEST_F(DesktopExtrasTest, NoticeOnlyWhenARefreshBringsADifferentAddress) {
    Window window(*this, {.notifyOnChange = true, .trayIcon = false});
    TForm1& form = window.form;
    // The first show fetches by itself, which gives the extras an address to compare later ones
    // with.
    form.Show();
    EXPECT_TRUE(window.notices.empty()) << "the first reply of the run";

    // Calling the timer's handler directly refreshes at once, without waiting out the period.
    form.Timer1Timer(nullptr);
    EXPECT_TRUE(window.notices.empty()) << "the same reply";

    service.SetBody("10.0.0.2\n");
    form.Timer1Timer(nullptr);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0], (ChangeNoticeText{"Public IP address changed", "From 10.0.0.1 to 10.0.0.2"}));

    service.SetFailing(true);
    // With no event loop in between, the exception reaches the caller; the box keeps the earlier
    // reply.
    EXPECT_THROW(form.Timer1Timer(nullptr), Exception);
    EXPECT_EQ(window.notices.size(), 1u) << "a failed refresh gives no notice";
    EXPECT_EQ(form.Memo.Text(), "10.0.0.2\n");

    service.SetFailing(false);
    form.Timer1Timer(nullptr);
    EXPECT_EQ(window.notices.size(), 1u) << "after the failure, the same address as before it";
    service.SetBody("10.0.0.1\n");
    form.Timer1Timer(nullptr);
    ASSERT_EQ(window.notices.size(), 2u);
    EXPECT_EQ(window.notices[1].body, "From 10.0.0.2 to 10.0.0.1");
}

TEST_F(DesktopExtrasTest, NoticesSwitchedOnFromTheMenuTellTheChangeAgainstTheLastAddress) {
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    window.form.Show();
    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_TRUE(window.notices.empty()) << "notices are off";

    ui::ForTesting::TrayProbe::Click(window.extras.Tray(), Id(TrayItem::ChangeNotices));
    EXPECT_TRUE(ui::ForTesting::TrayProbe::ItemChecked(window.extras.Tray(), Id(TrayItem::ChangeNotices)));
    EXPECT_TRUE(window.extras.Switches().notifyOnChange);
    service.SetBody("10.0.0.3\n");
    window.form.Timer1Timer(nullptr);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].body, "From 10.0.0.2 to 10.0.0.3");
}

TEST_F(DesktopExtrasTest, CopyPutsTheAddressWithoutItsLineBreakOnTheClipboard) {
    service.SetBody("2001:db8::7\r\n");
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    ui::TTrayIcon& tray = window.extras.Tray();
    EXPECT_EQ(ui::ForTesting::TrayProbe::ItemText(tray, Id(TrayItem::CopyAddress)), "Copy address");
    EXPECT_FALSE(ui::ForTesting::TrayProbe::ItemEnabled(tray, Id(TrayItem::CopyAddress))) << "nothing to copy before the first reply";
    // A known text on the clipboard shows that clicking the disabled item copies nothing.
    ui::CopyToClipboard("before");
    ui::ForTesting::TrayProbe::Click(tray, Id(TrayItem::CopyAddress));
    EXPECT_EQ(ui::ClipboardText(), "before");

    window.form.Show();
    EXPECT_TRUE(ui::ForTesting::TrayProbe::ItemEnabled(tray, Id(TrayItem::CopyAddress)));
    ui::ForTesting::TrayProbe::Click(tray, Id(TrayItem::CopyAddress));
    EXPECT_EQ(ui::ClipboardText(), "2001:db8::7");
}

// The address is the reply's, even after the user typed into the box.
TEST_F(DesktopExtrasTest, CopyPutsTheRepliedAddressOnTheClipboardNotWhatWasTyped) {
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    ui::TTrayIcon& tray = window.extras.Tray();

    // Blanks on both sides of the reply are dropped from the copy, not just the line break at its
    // end.
    service.SetBody(" 10.0.0.9\r\n");
    window.form.Show();
    window.form.Memo.SetText("typed over");
    ui::ForTesting::TrayProbe::Click(tray, Id(TrayItem::CopyAddress));
    EXPECT_EQ(ui::ClipboardText(), "10.0.0.9");
}

TEST_F(DesktopExtrasTest, TooltipIsTheWholeCurrentAddress) {
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    // Until a reply has come there is no address to show, so the tooltip is the program's name.
    EXPECT_EQ(ui::ForTesting::TrayProbe::ToolTip(window.extras.Tray()), "Tovrin");
    window.form.Show();
    EXPECT_EQ(ui::ForTesting::TrayProbe::ToolTip(window.extras.Tray()), "10.0.0.1");
    service.SetBody("2001:db8:85a3:8d3:1319:8a2e:370:7348\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(ui::ForTesting::TrayProbe::ToolTip(window.extras.Tray()), "2001:db8:85a3:8d3:1319:8a2e:370:7348")
        << "whole, where the box shows some fifteen characters";
    service.SetFailing(true);
    EXPECT_THROW(window.form.Timer1Timer(nullptr), Exception);
    const std::string tip = ui::ForTesting::TrayProbe::ToolTip(window.extras.Tray());
    // Only the first line has to match exactly; the text below it is printed if the check fails.
    EXPECT_EQ(tip.substr(0, tip.find('\n')), "2001:db8:85a3:8d3:1319:8a2e:370:7348")
        << "kept over a failure, with the failure below it: " << tip;
}

TEST_F(DesktopExtrasTest, MenuTextsAndSwitchesAsRead) {
    Window window(*this, {.notifyOnChange = true, .trayIcon = true});
    ui::TTrayIcon& tray = window.extras.Tray();
    const std::vector<std::pair<TrayItem, const char*>> texts = {
        {TrayItem::CopyAddress, "Copy address"}, {TrayItem::ShowWindow, "Show Tovrin"},
        {TrayItem::ChangeNotices, "Change notices"}, {TrayItem::TrayIcon, "Tray icon"}, {TrayItem::Quit, "Quit"}};
    for (const auto& [item, text] : texts) EXPECT_EQ(ui::ForTesting::TrayProbe::ItemText(tray, Id(item)), text);
    EXPECT_TRUE(ui::ForTesting::TrayProbe::ItemChecked(tray, Id(TrayItem::ChangeNotices)));
    EXPECT_TRUE(ui::ForTesting::TrayProbe::ItemChecked(tray, Id(TrayItem::TrayIcon)));
}

TEST_F(DesktopExtrasTest, SwitchesFlippedInTheMenuAreWrittenBack) {
    Window window(*this, {.notifyOnChange = true, .trayIcon = true});
    window.form.Show();
    ui::TTrayIcon& tray = window.extras.Tray();

    ui::ForTesting::TrayProbe::Click(tray, Id(TrayItem::ChangeNotices));
    EXPECT_FALSE(ui::ForTesting::TrayProbe::ItemChecked(tray, Id(TrayItem::ChangeNotices)));
    // `trayIcon` reads false although the icon is showing: a click writes just the switch it
    // flips, and this file never received a TrayIcon value. A missing value counts as off.
    EXPECT_EQ(ReadOptIns(Location()), (OptIns{.notifyOnChange = false, .trayIcon = false}));
    EXPECT_EQ(Store().ReadValue("", "NotifyOnChange"), settings::DwordData(0));

    ui::ForTesting::TrayProbe::Click(tray, Id(TrayItem::ChangeNotices));
    EXPECT_EQ(Store().ReadValue("", "NotifyOnChange"), settings::DwordData(1));

    ui::ForTesting::TrayProbe::Click(tray, Id(TrayItem::TrayIcon));
    EXPECT_FALSE(ui::ForTesting::TrayProbe::ItemChecked(tray, Id(TrayItem::TrayIcon)));
    EXPECT_FALSE(tray.Visible());
    EXPECT_EQ(Store().ReadValue("", "TrayIcon"), settings::DwordData(0));
    // Both values are in the file by now: the second click above left NotifyOnChange at 1, and
    // this one wrote TrayIcon as 0.
    EXPECT_EQ(ReadOptIns(Location()), (OptIns{.notifyOnChange = true, .trayIcon = false}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(DesktopExtrasTest, ASwitchThatCannotBeWrittenStaysAsItWasAndTheFailureIsShown) {
    Window window(*this, {.notifyOnChange = true, .trayIcon = true});
    window.form.Show();
    service.SetBody("10.0.0.2\n");
    // Damaged only after the window is up, so the first operation to meet the bad file is the
    // menu's write. The temporary stream closes at the end of the statement, which puts the bytes
    // on disk before the click.
    std::ofstream(Location().file, std::ios::binary) << "damaged\r\n";
    ui::ForTesting::TrayProbe::Click(window.extras.Tray(), Id(TrayItem::ChangeNotices));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("line 1"), std::string::npos) << failures[0];
    // The write fails before the switch changes, so the menu's tick, the switch in memory and the
    // file still agree on the old state.
    EXPECT_TRUE(ui::ForTesting::TrayProbe::ItemChecked(window.extras.Tray(), Id(TrayItem::ChangeNotices)));
    EXPECT_TRUE(window.extras.Switches().notifyOnChange);
    EXPECT_EQ(FileBytes(), "damaged\r\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(window.notices.size(), 1u) << "notices are still on";
}

TEST_F(DesktopExtrasTest, QuitIsTheNormalCloseThatSavesTheSettings) {
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    window.form.OkresE.SetText(" 7 ");
    window.form.Show();
    bool closed = false;
    // The handler already in place is kept and called from the new one, so the close runs its
    // usual course and the test merely notes it.
    const auto endRun = window.form.OnClosed;
    window.form.OnClosed = [&] {
        closed = true;
        endRun();
    };
    ui::ForTesting::TrayProbe::Click(window.extras.Tray(), Id(TrayItem::Quit));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window.form.Visible());
    EXPECT_EQ(StoreProbe::ValueNames(Store(), "TForm1").size(), 10u);
    // The box held " 7 " with blanks around it; the saved text is trimmed.
    EXPECT_EQ(Store().ReadString("TForm1", "OkresE_Text", "<none>"), "7");
}

TEST_F(DesktopExtrasTest, ShowTovrinBringsAMinimizedWindowBack) {
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    window.form.Show();
    QWidget& widget = *window.form.Widget();
    widget.showMinimized();
    // Window state changes may need events to be processed, so the test pumps until they show.
    // Without this check, the one after the click could pass on a window that was never minimized.
    ASSERT_TRUE(test::PumpUntil([&] { return widget.isMinimized(); }));
    ui::ForTesting::TrayProbe::Click(window.extras.Tray(), Id(TrayItem::ShowWindow));
    EXPECT_TRUE(test::PumpUntil([&] { return !widget.isMinimized() && widget.isVisible(); }));
}

TEST_F(DesktopExtrasTest, ShowTovrinBeforeTheWindowWasShownRunsItsFirstShow) {
    Window window(*this, {.notifyOnChange = false, .trayIcon = true});
    ui::ForTesting::TrayProbe::Click(window.extras.Tray(), Id(TrayItem::ShowWindow));
    EXPECT_TRUE(window.form.Visible());
    EXPECT_EQ(window.form.Memo.Text(), "10.0.0.1\n") << "the first show fetched";
    // One request in all: showing the window through the menu fetches once, as a direct Show()
    // does.
    EXPECT_EQ(service.Requests(), 1);
}

TEST_F(DesktopExtrasTest, WithBothSwitchesOffNothingFollowsTheWindow) {
    // Neither value switches anything on: NotifyOnChange is a dword of 0, and TrayIcon is the
    // string "1", which does not count because a switch has to be a dword.
    std::ofstream(Location().file, std::ios::binary)
        << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
           "\"NotifyOnChange\"=dword:00000000\r\n\"TrayIcon\"=\"1\"\r\n";
    TForm1 form([this] { return service.Host(); }, Location());
    EXPECT_EQ(StartDesktopExtras(form, Location()), nullptr);
    EXPECT_FALSE(form.OnReply);

    // Replaces the whole file, so NotifyOnChange is now missing and reads as off. The same form
    // serves both halves, because StartDesktopExtras reads the switches anew at each call.
    std::ofstream(Location().file, std::ios::binary)
        << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
           "\"TrayIcon\"=dword:00000001\r\n";
    {
        // The inner block ends the extras while the form lives on, which lets the check after it
        // see OnReply empty again.
        const auto extras = StartDesktopExtras(form, Location());
        ASSERT_NE(extras, nullptr);
        EXPECT_TRUE(form.OnReply);
        EXPECT_EQ(extras->Switches(), (OptIns{.notifyOnChange = false, .trayIcon = true}));
    }
    EXPECT_FALSE(form.OnReply) << "the extras unhook from the window when they go";
}

}  // namespace
}  // namespace tovrin::app
