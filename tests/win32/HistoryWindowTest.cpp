// The history window's dialog on Windows under Wine: over the main window and
// owned by it, its list named for screen readers and focused, and
// a row wider than the list reachable by scrolling sideways.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "app/HistoryWindow.h"
#include "app/win32/HistoryDialogIds.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UnderWine.h"
#include "tests/support/win32/AccessibleText.h"
#include "ui/Form.h"

namespace tovrin::app {
namespace {

using test::AccessibleName;

class Win32HistoryWindowTest : public testing::Test {
protected:
    void SetUp() override {
        form_.SetCaption("Tovrin");
        form_.SetPosition(200, 150);
        form_.SetClientSize(181, 23);
        form_.Show();
        test::PumpPending();
    }
    void TearDown() override {
        CloseHistoryWindow();
        test::PumpPending();
    }

    void Open(std::vector<HistoryRecord> records) {
        ShowHistoryWindow(form_, HistorySource{.load = [records] { return records; }, .folder = "", .keepHistory = true});
        test::PumpPending();
        dialog_ = FindWindowA("#32770", "Tovrin history");
        ASSERT_NE(dialog_, nullptr);
    }

    ui::TForm form_;
    HWND dialog_ = nullptr;
};

TEST_F(Win32HistoryWindowTest, StandsOverTheMainWindowItsListNamedForScreenReaders) {
    Open({{"2027-01-01T10:00:00Z", "2027-01-01T11:00:00+01:00", "IPv4", "", "203.0.113.7", "s", ""}});
    EXPECT_EQ(GetWindow(dialog_, GW_OWNER), form_.Widget());
    RECT mine{};
    RECT main{};
    GetWindowRect(dialog_, &mine);
    GetWindowRect(form_.Widget(), &main);
    const LONG middle = (main.left + main.right) / 2;
    EXPECT_LT(mine.left, middle);
    EXPECT_GT(mine.right, middle);
    // Wine's accessibility layer keeps no annotations, and names no list.
    EXPECT_EQ(AccessibleName(GetDlgItem(dialog_, IDC_HISTORY_ROWS)), test::UnderWine() ? L"" : L"History");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, IDC_HISTORY_ROWS));
}

TEST_F(Win32HistoryWindowTest, ARowWiderThanTheListScrollsSideways) {
    Open({{"2027-01-01T10:00:00Z", "2027-01-01T11:00:00+01:00", "IPv4", "", "", "s", "short"}});
    const HWND list = GetDlgItem(dialog_, IDC_HISTORY_ROWS);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_LT(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), client.right);

    Open({{"2027-01-01T10:00:00Z", "2027-01-01T11:00:00+01:00", "IPv4", "", "", "s", std::string(190, 'W')}});
    EXPECT_GT(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), client.right);
}

}  // namespace
}  // namespace tovrin::app
