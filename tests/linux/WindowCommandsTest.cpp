// The switches in the window's own menu, beside those of the tray menu: the
// real main window under the offscreen platform, a real settings file, and a
// scripted address service on loopback. The tray menu is driven through the
// tray icon object (the offscreen platform has no tray to click in).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "ui/Application.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using ui::ForTesting::TrayProbe;
using ui::ForTesting::WindowMenuProbe;

constexpr const char* kBothOn = "\"NotifyOnChange\"=dword:00000001\r\n\"TrayIcon\"=dword:00000001\r\n";
// Every switch the click test flips starts on here, so each click there turns one off, and the
// extras with their tray exist whichever switch the round is about.
constexpr const char* kAllOn =
    "\"NotifyOnChange\"=dword:00000001\r\n\"TrayIcon\"=dword:00000001\r\n\"RefreshOnNetworkChange\"=dword:00000001\r\n"
    "\"FailuresInTray\"=dword:00000001\r\n\"UseSystemProxy\"=dword:00000001\r\n";

// Settings file, key writing and recorded failures come from the fixture. A test writes the file
// first and then builds a Window, since the switches are taken from the file as it stands at that
// moment.
class WindowCommandsTest : public test::WindowExtrasFixture {
protected:
    // The window with its commands, the notices they give recorded.
    struct Window {
        // The notice callback holds this Window's address, so a Window stays where it was built
        // and is never copied or moved.
        explicit Window(WindowCommandsTest& test)
            : form([&test] { return test.service.Host(); }, test.Location()),
              commands(form, test.Location(), [this](const ChangeNoticeText& n) { notices.push_back(n); }) {
            ui::TApplication::Instance()->SetMainForm(form);
        }
        [[nodiscard]] bool WindowChecked(WindowItem item) {
            return WindowMenuProbe::ItemChecked(commands.Menu(), Id(item));
        }
        // The order of these members matters: commands refers to form and its callback appends to
        // notices, so commands is declared last and destroyed first, while both are still alive.
        std::vector<ChangeNoticeText> notices;
        TForm1 form;
        WindowCommands commands;
    };

    // Belongs to the fixture, so it outlives each Window, whose form asks for the host through a
    // reference to the test.
    test::AddressService service;
};

TEST_F(WindowCommandsTest, TheWindowsMenuShowsTheSwitchesAsTheSettingsHoldThem) {
    // A switch counts as on only as a dword of 1. The "both off" row holds the two near misses: a
    // dword of 0, and the text "1", which must not pass for the number.
    const struct {
        const char* what;
        const char* lines;
        bool notices;
        bool icon;
        // Rows that leave this out expect the network refresh to be off.
        bool network = false;
    } cases[] = {
        {"no switches", "", false, false},
        {"both off", "\"NotifyOnChange\"=dword:00000000\r\n\"TrayIcon\"=\"1\"\r\n", false, false},
        {"notices on", "\"NotifyOnChange\"=dword:00000001\r\n", true, false},
        {"icon on", "\"TrayIcon\"=dword:00000001\r\n", false, true},
        {"both on", kBothOn, true, true},
        {"network refresh on", "\"RefreshOnNetworkChange\"=dword:00000001\r\n", false, false, true},
        {"all on", kAllOn, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteApplicationKey(c.lines);
        Window window(*this);
        ui::TWindowMenu& menu = window.commands.Menu();
        EXPECT_EQ(WindowMenuProbe::ItemText(menu, Id(WindowItem::ChangeNotices)), "Change notices");
        EXPECT_EQ(WindowMenuProbe::ItemText(menu, Id(WindowItem::TrayIcon)), "Tray icon");
        EXPECT_EQ(window.WindowChecked(WindowItem::ChangeNotices), c.notices);
        EXPECT_EQ(window.WindowChecked(WindowItem::TrayIcon), c.icon);
        EXPECT_EQ(WindowMenuProbe::ItemText(menu, Id(WindowItem::NetworkRefresh)), "Refresh on network change");
        EXPECT_EQ(window.WindowChecked(WindowItem::NetworkRefresh), c.network);
        // Failures in the tray and the system's proxy are left out of this sum; the one row that
        // sets them has the other three on as well, so it tells nothing about either of them
        // alone.
        const bool any = c.notices || c.icon || c.network;
        EXPECT_EQ(window.commands.Extras() != nullptr, any) << "the extras only when one is on";
        // The form's reply hook is filled exactly when there are extras to listen to it; without
        // them it stays empty.
        EXPECT_EQ(static_cast<bool>(window.form.OnReply), any);
        // Extras() is null in the rows with nothing on, so the tray may be looked at only in here.
        if (any) {
            EXPECT_EQ(window.commands.Extras()->FollowsNetworkChanges(), c.network) << "a watch only while on";
            EXPECT_EQ(TrayProbe::ItemChecked(window.commands.Extras()->Tray(), Id(TrayItem::NetworkRefresh)), c.network);
        }
    }
}

// The same switch flipped in either menu leaves the same file behind, and
// both menus show it.
TEST_F(WindowCommandsTest, TheWindowsMenuWritesWhatTheTrayMenuWrites) {
    const struct {
        const char* name;
        WindowItem inWindow;
        TrayItem inTray;
    } cases[] = {
        {"NotifyOnChange", WindowItem::ChangeNotices, TrayItem::ChangeNotices},
        {"TrayIcon", WindowItem::TrayIcon, TrayItem::TrayIcon},
        {"RefreshOnNetworkChange", WindowItem::NetworkRefresh, TrayItem::NetworkRefresh},
        {"FailuresInTray", WindowItem::FailuresInTray, TrayItem::FailuresInTray},
        {"UseSystemProxy", WindowItem::SystemProxy, TrayItem::SystemProxy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string fromWindow;
        {
            // The inner block ends the first window before the file is put back to the same start
            // for the second. Both clicks then begin from identical bytes, and the comparison also
            // catches a menu that changes some further value the other leaves alone.
            WriteApplicationKey(kAllOn);
            Window window(*this);
            WindowMenuProbe::Click(window.commands.Menu(), Id(c.inWindow));
            fromWindow = FileBytes();
            EXPECT_FALSE(window.WindowChecked(c.inWindow));
            EXPECT_FALSE(TrayProbe::ItemChecked(window.commands.Extras()->Tray(), Id(c.inTray)));
        }
        WriteApplicationKey(kAllOn);
        Window window(*this);
        TrayProbe::Click(window.commands.Extras()->Tray(), Id(c.inTray));
        EXPECT_EQ(FileBytes(), fromWindow);
        EXPECT_FALSE(window.WindowChecked(c.inWindow)) << "the window's menu follows the tray's";
        // Switching off stores a zero; the value is not removed from the key.
        EXPECT_EQ(Store().ReadValue("", c.name), settings::DwordData(0));
        // All five start on, so only the proxy's own round expects false: "TrayIcon" gives true,
        // "UseSystemProxy" gives false. The string_view makes this a comparison of text, not of
        // pointers.
        EXPECT_EQ(window.form.UsesSystemProxy(), std::string_view(c.name) != "UseSystemProxy")
            << "the next fetch goes as the switch says";
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(WindowCommandsTest, ATrayIconSwitchedOffInItsMenuComesBackFromTheWindowsMenu) {
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n");
    Window window(*this);
    window.form.Show();
    // This reference is used across both clicks, so switching the icon off may only hide the tray
    // object; destroying the extras would leave it dangling.
    ui::TTrayIcon& tray = window.commands.Extras()->Tray();
    TrayProbe::Click(tray, Id(TrayItem::TrayIcon));
    ASSERT_FALSE(tray.Visible());
    EXPECT_FALSE(window.WindowChecked(WindowItem::TrayIcon));

    WindowMenuProbe::Click(window.commands.Menu(), Id(WindowItem::TrayIcon));
    EXPECT_TRUE(tray.Visible());
    EXPECT_TRUE(TrayProbe::ItemChecked(tray, Id(TrayItem::TrayIcon)));
    EXPECT_TRUE(window.WindowChecked(WindowItem::TrayIcon));
    EXPECT_EQ(Store().ReadValue("", "TrayIcon"), settings::DwordData(1));
    EXPECT_EQ(TrayProbe::ToolTip(tray), "10.0.0.1") << "the icon kept following the address while hidden";
}

// With both switches off nothing beyond the window is set up; a switch turned
// on in the window's menu is written and starts what it switches on.
TEST_F(WindowCommandsTest, ASwitchTurnedOnInTheWindowsMenuStartsWhatItSwitches) {
    {
        SCOPED_TRACE("the tray icon");
        Window window(*this);
        window.form.Show();
        ASSERT_EQ(window.commands.Extras(), nullptr);
        WindowMenuProbe::Click(window.commands.Menu(), Id(WindowItem::TrayIcon));
        ASSERT_NE(window.commands.Extras(), nullptr);
        EXPECT_TRUE(window.commands.Extras()->Tray().Visible());
        // Only the clicked switch is on, and the missing NotifyOnChange below shows that the click
        // wrote its own value and no zeros for the rest.
        EXPECT_EQ(window.commands.Extras()->Switches(), (OptIns{.notifyOnChange = false, .trayIcon = true}));
        EXPECT_EQ(Store().ReadValue("", "TrayIcon"), settings::DwordData(1));
        EXPECT_FALSE(Store().ReadValue("", "NotifyOnChange").has_value());
        EXPECT_TRUE(TrayProbe::ItemChecked(window.commands.Extras()->Tray(), Id(TrayItem::TrayIcon)));
    }
    // Without this the next window would find TrayIcon still at 1 from the block above and start
    // with extras and a visible icon.
    std::filesystem::remove(Location().file);
    {
        SCOPED_TRACE("the notices");
        Window window(*this);
        window.form.Show();
        WindowMenuProbe::Click(window.commands.Menu(), Id(WindowItem::ChangeNotices));
        ASSERT_NE(window.commands.Extras(), nullptr);
        // The tray object exists along with the extras even when only notices are wanted; it just
        // isn't shown.
        EXPECT_FALSE(window.commands.Extras()->Tray().Visible());
        EXPECT_TRUE(window.WindowChecked(WindowItem::ChangeNotices));
        EXPECT_EQ(Store().ReadValue("", "NotifyOnChange"), settings::DwordData(1));
        window.form.Timer1Timer(nullptr);
        service.SetBody("10.0.0.2\n");
        window.form.Timer1Timer(nullptr);
        EXPECT_EQ(window.notices, (std::vector<ChangeNoticeText>{{"Public IP address changed", "From 10.0.0.1 to 10.0.0.2"}}));
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(WindowCommandsTest, ASwitchThatCannotBeWrittenStaysAsItWasAndTheFailureIsShown) {
    // No valid settings file, written in binary so that the bytes can be compared unchanged at the
    // end.
    std::ofstream(Location().file, std::ios::binary) << "damaged\r\n";
    Window window(*this);
    WindowMenuProbe::Click(window.commands.Menu(), Id(WindowItem::TrayIcon));
    // One failure for building the window and clicking together: the unreadable file is reported
    // at the click and not at the start as well. The assertion also guards failures[0] below.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("line 1"), std::string::npos) << failures[0];
    EXPECT_FALSE(window.WindowChecked(WindowItem::TrayIcon));
    EXPECT_EQ(window.commands.Extras(), nullptr);
    EXPECT_EQ(FileBytes(), "damaged\r\n");
}

// Where the window's menu opens: alone on the window and its labels, after
// their own items in the text boxes' menus.
TEST_F(WindowCommandsTest, TheWindowsItemsOpenOnARightClickAnywhereInTheWindow) {
    Window window(*this);
    window.form.Show();
    TForm1& form = window.form;
    // The address box is a scroll area, whose viewport is the widget that gets the mouse's events,
    // so the click goes there and not to the box itself.
    const struct {
        const char* what;
        QWidget* clicked;
        bool ownItemsFirst;
    } cases[] = {
        {"a label", form.Label1.Widget(), false},
        {"the window between the boxes", form.Widget(), false},
        {"the address box", static_cast<QPlainTextEdit*>(form.Memo.Widget())->viewport(), true},
        {"the period box", form.OkresE.Widget(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, c.clicked->mapToGlobal(at));
        QApplication::sendEvent(c.clicked, &event);
        QMenu* menu = nullptr;
        // The menu need not be up when sendEvent returns, so events are run until a popup is
        // active; one that is no QMenu casts to null and the wait goes on.
        ASSERT_TRUE(test::PumpUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }));
        std::vector<std::string> texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) texts.push_back(action->text().toStdString());
        }
        const std::vector<std::string> ours = {"Settings...", "History...", "Refresh now", "Refresh on network change",
                                               "Use the system's proxy", "Change notices", "IPv6 address",
                                               "Tray icon", "Failures in the tray"};
        // Guards the next line: with fewer than nine texts, stepping back nine from the end would
        // pass the beginning. Only the tail is compared, so a text box may have any items of its
        // own before it, while a label must have exactly these nine.
        ASSERT_GE(texts.size(), ours.size());
        EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<std::ptrdiff_t>(ours.size()), texts.end()), ours);
        EXPECT_EQ(texts.size() > ours.size(), c.ownItemsFirst);
        menu->close();
        // The popup must be gone before the next round, or that round's wait would find this one
        // and read the wrong menu.
        ASSERT_TRUE(test::PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

}  // namespace
}  // namespace tovrin::app
