// Failures in the tray, on every port: the real main window, tray icon and
// error display, a scripted address service on loopback and a refused port
// beside it; boxes are seen (and closed) as the window layer opens them,
// notices recorded. Whether the desktop has a tray is the test's to say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/ErrorDisplay.h"
#include "app/Menus.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/MessageBox.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/ModalBoxes.h"

namespace tovrin::app {
namespace {

using ui::ForTesting::TrayProbe;
using ui::ForTesting::WindowMenuProbe;

// Nothing listens there: each connect is refused at once.
constexpr const char* kRefusedHost = "127.0.0.1:9";
constexpr const char* kRefusedBoxText = "Socket Error # 10061\r\nConnection refused.";
const ChangeNoticeText kFailingNotice{"The address cannot be refreshed", "Socket Error # 10061 Connection refused."};

class FailuresInTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallErrorDisplay();
        ui::ForTesting::SetModalBoxObserver([this](ui::ForTesting::ModalBox box) {
            boxes.push_back(test::WatchedBox(box).Description());
            windowShownUnderBox.push_back(form.Visible());
            ui::CloseModalBoxes();
        });
    }
    void TearDown() override {
        ui::ForTesting::SetModalBoxObserver(nullptr);
        ui::ForTesting::SetTrayAvailable(std::nullopt);
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    // A tick as the timer dispatches it: a failure that leaves goes to the error display.
    void Tick() { ui::Dispatch(&form.Timer1, [this] { form.Timer1Timer(&form.Timer1); }); }
    [[nodiscard]] bool OneRefusedBox() const {
        return boxes.size() == 1 && boxes[0].ends_with(std::string("|") + kRefusedBoxText);
    }
    // "last refresh failed at HH:MM: <the box's text on one line>" below `address`.
    [[nodiscard]] static bool MarkedBelow(const std::string& toolTip, const std::string& address) {
        return toolTip.starts_with(address + "\nlast refresh failed at ") &&
               toolTip.ends_with(": Socket Error # 10061 Connection refused.");
    }

    test::AddressService service;
    std::string host = service.Host();
    TForm1 form{[this] { return host; }};
    std::vector<std::string> boxes;
    std::vector<bool> windowShownUnderBox;
    std::vector<ChangeNoticeText> notices;
    NoticeSink sink = [this](const ChangeNoticeText& notice) { notices.push_back(notice); };
};

TEST_F(FailuresInTrayTest, ARefusedServiceOpensNoBoxAndGivesOneNoticeWhenFailingStartsAndOneWhenItEnds) {
    ui::ForTesting::SetTrayAvailable(true);
    DesktopExtras extras(form, std::nullopt, {.trayIcon = true, .failuresInTray = true}, sink);
    form.Show();
    ASSERT_EQ(form.Memo.Text(), "10.0.0.1\n");

    host = kRefusedHost;
    Tick();
    Tick();
    ui::Dispatch(&extras.Tray(), [&] { form.RefreshNow(); });
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(notices, std::vector<ChangeNoticeText>{kFailingNotice}) << "one notice for the whole run of failures";
    EXPECT_TRUE(MarkedBelow(TrayProbe::ToolTip(extras.Tray()), "10.0.0.1")) << TrayProbe::ToolTip(extras.Tray());
    EXPECT_EQ(form.Memo.Text(), "10.0.0.1\n");

    host = service.Host();
    Tick();
    Tick();
    EXPECT_EQ(notices, (std::vector<ChangeNoticeText>{kFailingNotice, {"The address is refreshed again", "10.0.0.1"}}));
    EXPECT_EQ(TrayProbe::ToolTip(extras.Tray()), "10.0.0.1") << "the mark goes with the failures";

    host = kRefusedHost;
    Tick();
    EXPECT_EQ(notices.size(), 3u) << "failing again is told again";
    EXPECT_TRUE(boxes.empty());
}

// Where the tray cannot show the failure, its box does, as without the switch.
TEST_F(FailuresInTrayTest, WithoutAnIconInATrayFailuresOpenTheirBoxes) {
    const struct {
        const char* what;
        OptIns switches;
        bool trayAvailable;
    } cases[] = {
        {"the switch off", {.trayIcon = true}, true},
        {"no tray on the desktop", {.trayIcon = true, .failuresInTray = true}, false},
        {"the icon off", {.notifyOnChange = true, .failuresInTray = true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ForTesting::SetTrayAvailable(c.trayAvailable);
        boxes.clear();
        notices.clear();
        host = service.Host();
        DesktopExtras extras(form, std::nullopt, c.switches, sink);
        form.Show();
        host = kRefusedHost;
        Tick();
        EXPECT_TRUE(OneRefusedBox()) << testing::PrintToString(boxes);
        EXPECT_TRUE(MarkedBelow(TrayProbe::ToolTip(extras.Tray()), "10.0.0.1")) << "the tooltip tells it all the same";
        host = service.Host();
        Tick();
        EXPECT_TRUE(notices.empty()) << "the box told it";
    }
}

// At the start of a session the service is often out of reach: the window
// comes at once, and the tray tells why it holds no address.
TEST_F(FailuresInTrayTest, AFirstRefreshThatFailsShowsTheWindowAtOnceWithoutABox) {
    ui::ForTesting::SetTrayAvailable(true);
    DesktopExtras extras(form, std::nullopt, {.trayIcon = true, .failuresInTray = true}, sink);
    host = kRefusedHost;
    form.Show();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Memo.Text(), "Memo\r\n");
    EXPECT_TRUE(MarkedBelow(TrayProbe::ToolTip(extras.Tray()), "Tovrin")) << TrayProbe::ToolTip(extras.Tray());
    EXPECT_EQ(notices, std::vector<ChangeNoticeText>{kFailingNotice});
}

TEST_F(FailuresInTrayTest, WithoutATrayTheFirstFailureStillOpensItsBoxBeforeTheWindow) {
    ui::ForTesting::SetTrayAvailable(false);
    DesktopExtras extras(form, std::nullopt, {.trayIcon = true, .failuresInTray = true}, sink);
    host = kRefusedHost;
    form.Show();
    EXPECT_TRUE(OneRefusedBox()) << testing::PrintToString(boxes);
    EXPECT_EQ(windowShownUnderBox, std::vector<bool>{false});
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(notices.empty());
}

// The switch is in both menus, each showing what the other set.
TEST_F(FailuresInTrayTest, TheSwitchIsInBothMenus) {
    ui::ForTesting::SetTrayAvailable(true);
    WindowCommands commands(form, std::nullopt, sink);
    ASSERT_EQ(commands.Extras(), nullptr);
    EXPECT_EQ(WindowMenuProbe::ItemText(commands.Menu(), Id(WindowItem::FailuresInTray)), "Failures in the tray");
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::FailuresInTray));
    ASSERT_NE(commands.Extras(), nullptr);
    DesktopExtras& extras = *commands.Extras();
    EXPECT_EQ(extras.Switches(), (OptIns{.failuresInTray = true}));
    EXPECT_FALSE(extras.Tray().Visible()) << "the icon keeps its own switch";
    EXPECT_EQ(TrayProbe::ItemText(extras.Tray(), Id(TrayItem::FailuresInTray)), "Failures in the tray");
    EXPECT_TRUE(TrayProbe::ItemChecked(extras.Tray(), Id(TrayItem::FailuresInTray)));

    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::TrayIcon));
    form.Show();
    host = kRefusedHost;
    Tick();
    EXPECT_TRUE(boxes.empty()) << "the switch kept for the icon switched on after it";

    TrayProbe::Click(extras.Tray(), Id(TrayItem::FailuresInTray));
    EXPECT_FALSE(WindowMenuProbe::ItemChecked(commands.Menu(), Id(WindowItem::FailuresInTray)));
    Tick();
    EXPECT_TRUE(OneRefusedBox()) << testing::PrintToString(boxes);
}

}  // namespace
}  // namespace tovrin::app
