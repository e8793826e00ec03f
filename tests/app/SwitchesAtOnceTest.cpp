// A switch turned on while the program runs acts at once, on every port: the
// tray icon and the change notices switched on in the window's menu, or
// taken from the settings as the settings window stores them, start from the
// address the window shows now. The real main window, window menu and tray
// icon, a scripted address service on loopback, notices recorded.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/Menus.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"

namespace tovrin::app {
namespace {

using ui::ForTesting::TrayProbe;
using ui::ForTesting::WindowMenuProbe;

class SwitchesAtOnceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetFailureReporter([this](const void*, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Exception& e) {
                failures.push_back(e.Message());
            }
        });
        form.Show();
        ASSERT_EQ(form.Memo.Text(), "10.0.0.1\n");
        ASSERT_EQ(commands.Extras(), nullptr) << "every switch off";
    }
    void TearDown() override {
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    test::AddressService service;
    TForm1 form{[this] { return service.Host(); }};
    std::vector<ChangeNoticeText> notices;
    WindowCommands commands{form, std::nullopt, [this](const ChangeNoticeText& n) { notices.push_back(n); }};
    std::vector<std::string> failures;
};

TEST_F(SwitchesAtOnceTest, TheIconSwitchedOnHasTheAddressInItsTooltipAndToCopyAtOnce) {
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::TrayIcon));
    ASSERT_NE(commands.Extras(), nullptr);
    const ui::TTrayIcon& tray = commands.Extras()->Tray();
    EXPECT_TRUE(tray.Visible());
    EXPECT_EQ(TrayProbe::ToolTip(tray), "10.0.0.1");
    EXPECT_TRUE(TrayProbe::ItemEnabled(tray, Id(TrayItem::CopyAddress)));
    EXPECT_EQ(service.Requests(), 1) << "taken from the window, not fetched";
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(SwitchesAtOnceTest, TheFirstChangeAfterNoticesAreSwitchedOnIsTold) {
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::ChangeNotices));
    EXPECT_TRUE(notices.empty()) << "the address the window shows is no change";
    service.SetBody("10.0.0.2\n");
    form.Timer1Timer(nullptr);
    EXPECT_EQ(notices, (std::vector<ChangeNoticeText>{{"Public IP address changed", "From 10.0.0.1 to 10.0.0.2"}}));
    EXPECT_TRUE(failures.empty());
}

// Before any reply came the window shows its first text, which is no address.
TEST_F(SwitchesAtOnceTest, AWindowWithoutAReplyYetGivesTheExtrasNothing) {
    TForm1 unshown([this] { return service.Host(); });
    WindowCommands unshownCommands(unshown, std::nullopt, [this](const ChangeNoticeText& n) { notices.push_back(n); });
    WindowMenuProbe::Click(unshownCommands.Menu(), Id(WindowItem::TrayIcon));
    ASSERT_NE(unshownCommands.Extras(), nullptr);
    EXPECT_EQ(TrayProbe::ToolTip(unshownCommands.Extras()->Tray()), "Tovrin");
    EXPECT_FALSE(TrayProbe::ItemEnabled(unshownCommands.Extras()->Tray(), Id(TrayItem::CopyAddress)));
    EXPECT_TRUE(notices.empty());
}

// As the settings window hands over what it stored: the switches act as
// their menu items do, in both menus, and the next change is told.
TEST_F(SwitchesAtOnceTest, SwitchesTakenFromTheSettingsActAsTheMenusDo) {
    commands.TakeSwitches({.notifyOnChange = true, .trayIcon = true, .failuresInTray = true});
    ASSERT_NE(commands.Extras(), nullptr);
    const ui::TTrayIcon& tray = commands.Extras()->Tray();
    EXPECT_TRUE(tray.Visible());
    EXPECT_EQ(TrayProbe::ToolTip(tray), "10.0.0.1");
    EXPECT_TRUE(TrayProbe::ItemEnabled(tray, Id(TrayItem::CopyAddress)));
    for (const auto& [inWindow, inTray] : {std::pair{WindowItem::ChangeNotices, TrayItem::ChangeNotices},
                                           std::pair{WindowItem::TrayIcon, TrayItem::TrayIcon},
                                           std::pair{WindowItem::FailuresInTray, TrayItem::FailuresInTray}}) {
        EXPECT_TRUE(WindowMenuProbe::ItemChecked(commands.Menu(), Id(inWindow)));
        EXPECT_TRUE(TrayProbe::ItemChecked(tray, Id(inTray)));
    }
    service.SetBody("10.0.0.2\n");
    form.Timer1Timer(nullptr);
    EXPECT_EQ(notices, (std::vector<ChangeNoticeText>{{"Public IP address changed", "From 10.0.0.1 to 10.0.0.2"}}));

    commands.TakeSwitches({});
    EXPECT_FALSE(tray.Visible());
    EXPECT_FALSE(WindowMenuProbe::ItemChecked(commands.Menu(), Id(WindowItem::TrayIcon)));
    EXPECT_FALSE(TrayProbe::ItemChecked(tray, Id(TrayItem::ChangeNotices)));
    service.SetBody("10.0.0.3\n");
    form.Timer1Timer(nullptr);
    EXPECT_EQ(notices.size(), 1u) << "notices off again";
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace tovrin::app
