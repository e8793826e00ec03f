// The window's menu on every port, with items of the test's own: the layer
// shows whatever items it is given, in their order, and each item's state
// (greyed, hidden, checked) as it is set, read back from the native menu.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/UiTestSeam.h"
#include "ui/WindowMenu.h"
#include "tests/support/PumpUntil.h"

namespace tovrin::ui {
namespace {

using ForTesting::WindowMenuProbe;

// The test drives a TWindowMenu through its setters and reads the result back through
// WindowMenuProbe, while the items' handlers log into calls, which shows both what ran and in
// which order. The handlers capture the fixture and the menu is built on form, so both must
// outlive the menu; it is a local of the test body and gone before TearDown. TearDown then pumps
// the pending events while form and calls still exist.
class WindowMenuItemsTest : public testing::Test {
protected:
    void TearDown() override { test::PumpPending(); }

    std::vector<std::string> calls;
    TForm form;
};

TEST_F(WindowMenuItemsTest, ItemsGetTheirPlaceAsIdAndKeepTheirStates) {
    TWindowMenu menu(form);
    const MenuItemId open = menu.AddItem({.text = "Open", .command = [this] { calls.push_back("open"); }});
    const MenuItemId wrap = menu.AddItem({.text = "Wrap", .checkable = true, .switched = [this](bool on) {
                                              calls.push_back(on ? "wrap on" : "wrap off");
                                          }});
    const MenuItemId close = menu.AddItem({.text = "Close", .command = [this] { calls.push_back("close"); }});
    EXPECT_EQ(open, MenuItemId{0});
    EXPECT_EQ(wrap, MenuItemId{1});
    EXPECT_EQ(close, MenuItemId{2});
    EXPECT_EQ(WindowMenuProbe::ItemText(menu, wrap), "Wrap");
    // Three items hold the ids 0 to 2, so 3 is the first id past the end and must throw instead of
    // naming an item.
    EXPECT_THROW((void)WindowMenuProbe::ItemText(menu, MenuItemId{3}), std::out_of_range);

    menu.SetItemChecked(open, true);
    EXPECT_FALSE(WindowMenuProbe::ItemChecked(menu, open)) << "only a switch takes a check mark";
    menu.SetItemChecked(wrap, true);
    EXPECT_TRUE(WindowMenuProbe::ItemChecked(menu, wrap));

    menu.SetItemEnabled(open, false);
    EXPECT_FALSE(WindowMenuProbe::ItemEnabled(menu, open));
    WindowMenuProbe::Click(menu, open);
    menu.SetItemVisible(close, false);
    EXPECT_FALSE(WindowMenuProbe::ItemVisible(menu, close));
    EXPECT_TRUE(WindowMenuProbe::ItemVisible(menu, wrap));
    EXPECT_TRUE(calls.empty()) << "setting states runs nothing, and a greyed item does nothing";

    menu.SetItemVisible(close, true);
    EXPECT_TRUE(WindowMenuProbe::ItemVisible(menu, close));
    EXPECT_TRUE(WindowMenuProbe::ItemChecked(menu, wrap)) << "kept while another item was hidden";
    EXPECT_FALSE(WindowMenuProbe::ItemEnabled(menu, open)) << "kept while another item was hidden";
    menu.SetItemEnabled(open, true);
    // wrap still carries the check mark set above, so its click turns it off and logs "wrap off".
    // open logs only because it was enabled again just before.
    for (const MenuItemId id : {open, wrap, close}) WindowMenuProbe::Click(menu, id);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "wrap off", "close"}));
    EXPECT_FALSE(WindowMenuProbe::ItemChecked(menu, wrap));
}

}  // namespace
}  // namespace tovrin::ui
