// The tray icon's menu on every port, read from the native menu: its items,
// their texts and order, which are greyed and which checked; and what a click
// on an item does, made as the menu makes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "ui/TrayIcon.h"
#include "ui/UiTestSeam.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TrayMenu.h"

namespace tovrin::ui {
namespace {

using app::Id;
using app::TrayItem;
using app::TrayMenuHandlers;
using ForTesting::TrayProbe;
using Lines = std::vector<std::string>;

// Builds the tray menu from handlers that only write a word into a list, then checks two sides of
// it: the menu's text after a chain of changes, and the words left behind by simulated clicks. The
// first test applies its steps to one tray, so each expected list carries the state of the steps
// before it. The second wraps two of the recording handlers so that they also read the check mark
// while they run. The handlers point back at their recorder, which is therefore declared before
// the tray and outlives it.
struct Recorded {
    std::vector<std::string> calls;
    // The lambdas capture this, so the Recorded must stay at its address for as long as a menu may
    // call them. The initializers have to follow the member order of TrayMenuHandlers, as C++20
    // requires; a member not named here keeps its default.
    TrayMenuHandlers Handlers() {
        return TrayMenuHandlers{
            .copyAddress = [this] { calls.push_back("copy"); },
            .refreshNow = [this] { calls.push_back("refresh"); },
            .showWindow = [this] { calls.push_back("show"); },
            .noticesSwitched = [this](bool on) { calls.push_back(on ? "notices on" : "notices off"); },
            .iconSwitched = [this](bool on) { calls.push_back(on ? "icon on" : "icon off"); },
            .quit = [this] { calls.push_back("quit"); },
            .networkRefreshSwitched = [this](bool on) { calls.push_back(on ? "network on" : "network off"); },
        };
    }
};

class TrayMenuTest : public ::testing::Test {
protected:
    // The test body has returned by now and its tray is destroyed, so events still waiting are
    // handled here and not in the next test.
    void TearDown() override { test::PumpPending(); }
};

TEST_F(TrayMenuTest, ShowsItsItemsInOrderAndWhatIsGreyedOrChecked) {
    Recorded recorded;
    TTrayIcon tray;
    app::FillTrayMenu(tray, recorded.Handlers());
    // The steps build on each other: reordering, removing or inserting one changes what every
    // later list must show.
    const struct {
        const char* what;
        std::function<void()> change;
        Lines shown;
    } steps[] = {
        {"as made: every item enabled, none checked", [] {},
         {"Copy address", "Copy IPv6 address", "Refresh now", "Show Tovrin", "Settings...", "History...", "-",
          "Change notices", "IPv6 address", "Tray icon", "Failures in the tray", "Refresh on network change", "Use the system's proxy", "Start at login", "-", "Quit"}},
        {"a switch checked, an item greyed",
         [&] {
             // In the text a check mark reads as " [x]" and greying as " (disabled)".
             tray.SetItemChecked(Id(TrayItem::ChangeNotices), true);
             tray.SetItemEnabled(Id(TrayItem::CopyAddress), false);
         },
         {"Copy address (disabled)", "Copy IPv6 address", "Refresh now", "Show Tovrin", "Settings...", "History...", "-",
          "Change notices [x]", "IPv6 address", "Tray icon", "Failures in the tray", "Refresh on network change", "Use the system's proxy", "Start at login", "-", "Quit"}},
        {"only the switches take a check mark",
         [&] {
             // Quit and Show Tovrin are plain items, so these calls must leave no trace: the
             // expected list equals that of the step before.
             tray.SetItemChecked(Id(TrayItem::Quit), true);
             tray.SetItemChecked(Id(TrayItem::ShowWindow), true);
         },
         {"Copy address (disabled)", "Copy IPv6 address", "Refresh now", "Show Tovrin", "Settings...", "History...", "-",
          "Change notices [x]", "IPv6 address", "Tray icon", "Failures in the tray", "Refresh on network change", "Use the system's proxy", "Start at login", "-", "Quit"}},
        {"both switches checked, every item enabled",
         [&] {
             tray.SetItemChecked(Id(TrayItem::TrayIcon), true);
             tray.SetItemEnabled(Id(TrayItem::CopyAddress), true);
         },
         {"Copy address", "Copy IPv6 address", "Refresh now", "Show Tovrin", "Settings...", "History...", "-",
          "Change notices [x]", "IPv6 address", "Tray icon [x]", "Failures in the tray", "Refresh on network change", "Use the system's proxy", "Start at login", "-", "Quit"}},
        {"a switch unchecked, the last item greyed",
         [&] {
             // Only the notices lose their mark; "Tray icon [x]" stays from the step before, which
             // shows that the switches are independent.
             tray.SetItemChecked(Id(TrayItem::ChangeNotices), false);
             tray.SetItemEnabled(Id(TrayItem::Quit), false);
         },
         {"Copy address", "Copy IPv6 address", "Refresh now", "Show Tovrin", "Settings...", "History...", "-",
          "Change notices", "IPv6 address", "Tray icon [x]", "Failures in the tray", "Refresh on network change", "Use the system's proxy", "Start at login", "-", "Quit (disabled)"}},
        {"the IPv6 switch checked, its copy item hidden",
         [&] {
             // Hiding takes the line out of the menu altogether: 16 lines, separators included,
             // become 15.
             tray.SetItemChecked(Id(TrayItem::ShowIPv6), true);
             tray.SetItemVisible(Id(TrayItem::CopyIPv6Address), false);
         },
         {"Copy address", "Refresh now", "Show Tovrin", "Settings...", "History...", "-",
          "Change notices", "IPv6 address [x]", "Tray icon [x]", "Failures in the tray", "Refresh on network change", "Use the system's proxy", "Start at login", "-", "Quit (disabled)"}},
        {"the copy item shown again, greyed, and a check mark kept",
         [&] {
             // Greyed while still hidden, so the item has to remember its state and come back as
             // "(disabled)".
             tray.SetItemEnabled(Id(TrayItem::CopyIPv6Address), false);
             tray.SetItemVisible(Id(TrayItem::CopyIPv6Address), true);
             // Showing an item that is already visible must not insert it a second time; it keeps
             // its one place after "Copy address".
             tray.SetItemVisible(Id(TrayItem::CopyIPv6Address), true);
         },
         {"Copy address", "Copy IPv6 address (disabled)", "Refresh now", "Show Tovrin", "Settings...", "History...", "-",
          "Change notices", "IPv6 address [x]", "Tray icon [x]", "Failures in the tray", "Refresh on network change", "Use the system's proxy", "Start at login", "-", "Quit (disabled)"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The whole menu is compared each time, so a change that also disturbs another item fails
        // the step.
        EXPECT_EQ(test::TrayMenuAsShown(tray), step.shown);
    }
    EXPECT_TRUE(recorded.calls.empty()) << "setting the check marks and greying runs nothing";
}

// Each item runs its handler once; a switch flips first (the handler sees the
// new check mark and is told the new state), and a greyed item does nothing.
TEST_F(TrayMenuTest, AClickRunsTheItemsHandlerAndASwitchFlipsFirst) {
    Recorded recorded;
    // The handlers are needed to fill the menu before the tray exists, so they reach it through
    // this pointer. They capture it by reference and read it only when clicked; it must be set
    // before the first click.
    const TTrayIcon* self = nullptr;
    std::vector<bool> checkedInHandler;
    TrayMenuHandlers handlers = recorded.Handlers();
    // The init capture copies the recording handler before the assignment replaces it. Captured by
    // reference, the new handler would call itself without end.
    handlers.noticesSwitched = [&, record = handlers.noticesSwitched](bool on) {
        checkedInHandler.push_back(TrayProbe::ItemChecked(*self, Id(TrayItem::ChangeNotices)));
        record(on);
    };
    handlers.iconSwitched = [&, record = handlers.iconSwitched](bool on) {
        checkedInHandler.push_back(TrayProbe::ItemChecked(*self, Id(TrayItem::TrayIcon)));
        record(on);
    };
    TTrayIcon tray;
    app::FillTrayMenu(tray, std::move(handlers));
    self = &tray;

    // Starts the notices checked while the tray icon stays unchecked, so the clicks below test a
    // flip in each direction.
    tray.SetItemChecked(Id(TrayItem::ChangeNotices), true);
    tray.SetItemEnabled(Id(TrayItem::CopyAddress), false);
    // This click has to come before the loop: the list is still empty, so any word in it could
    // only come from the greyed item.
    TrayProbe::Click(tray, Id(TrayItem::CopyAddress));
    EXPECT_TRUE(recorded.calls.empty()) << "a greyed item does nothing";
    tray.SetItemEnabled(Id(TrayItem::CopyAddress), true);

    // The order of the clicks is the order of the words expected below. Network refresh was never
    // checked, so its one flip reports "network on".
    for (const TrayItem item :
         {TrayItem::CopyAddress, TrayItem::RefreshNow, TrayItem::ShowWindow, TrayItem::ChangeNotices,
          TrayItem::TrayIcon, TrayItem::NetworkRefresh, TrayItem::Quit}) {
        TrayProbe::Click(tray, Id(item));
    }
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"copy", "refresh", "show", "notices off", "icon on",
                                                        "network on", "quit"}));
    // The notices went from checked to false and the icon from unchecked to true; a flip made
    // after the handler would give {true, false}.
    EXPECT_EQ(checkedInHandler, (std::vector<bool>{false, true})) << "each switch had flipped before its handler ran";
    // The marks still hold after the handlers have returned, so a click flips a switch once and
    // nothing sets it back.
    EXPECT_FALSE(TrayProbe::ItemChecked(tray, Id(TrayItem::ChangeNotices)));
    EXPECT_TRUE(TrayProbe::ItemChecked(tray, Id(TrayItem::TrayIcon)));
}

}  // namespace
}  // namespace tovrin::ui
