// The history window on every port, read and driven through its real
// controls over a main window: the rows newest first, whatever their texts
// hold; "Copy" to the real clipboard; what it says when empty; one window at
// a time, its rows read anew when opened again; "Open folder" and "Close";
// and "History..." in both menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/HistoryRows.h"
#include "app/HistoryWindow.h"
#include "app/Menus.h"
#include "app/OptInSwitches.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "platform/HistoryFile.h"
#include "settings/RegistryData.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchStore.h"
#include "ui/Clipboard.h"
#include "ui/UiTestSeam.h"

namespace tovrin::app {
namespace {

using Probe = ForTesting::HistoryWindowProbe;
using ui::ForTesting::TrayProbe;
using ui::ForTesting::WindowMenuProbe;

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

const std::vector<HistoryRecord> kRecords{
    {"2027-01-01T10:00:00Z", "2027-01-01T11:00:00+01:00", "IPv4", "", "203.0.113.7", "s", ""},
    {"2027-01-01T10:00:30Z", "2027-01-01T11:00:30+01:00", "IPv6", "", "2001:db8::1", "s", ""},
    {"2027-01-03T13:12:00Z", "2027-01-03T14:12:00+01:00", "IPv4", "203.0.113.7", "", "s", "Connection\x1B[2J refused"},
    {"2027-01-03T16:24:00Z", "2027-01-03T17:24:00+01:00", "IPv4", "", "<b>203.0.113.9</b>", "s", ""},
};

const std::vector<std::string> kShown{
    "2027-01-03 17:24:00+01:00\tIPv4\t<b>203.0.113.9</b>\tnow",
    "2027-01-03 14:12:00+01:00\tIPv4\tNo address: Connection\\x1B[2J refused\t3 h 12 min",
    "2027-01-01 11:00:30+01:00\tIPv6\t2001:db8::1\tnow",
    "2027-01-01 11:00:00+01:00\tIPv4\t203.0.113.7\t2 d 3 h",
};

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The history the menus' window reads is the program's own file: on
        // Linux in the run's scratch folder, under Wine in the build's prefix,
        // where other tests leave records.
        if (const auto file = platform::HistoryFilePath()) {
            std::error_code ignored;
            std::filesystem::remove(*file, ignored);
        }
        form.Show();
    }
    void TearDown() override {
        CloseHistoryWindow();
        test::PumpPending();
        ui::ForTesting::ClearMainForm();
    }

    void Open(std::vector<HistoryRecord> records, bool keepHistory = true) {
        ShowHistoryWindow(form, HistorySource{.load = [records] { return records; },
                                              .folder = Utf8(folder.Path()),
                                              .keepHistory = keepHistory});
        test::PumpPending();
        ASSERT_TRUE(HistoryWindowOpen());
    }

    test::AddressService service;
    TForm1 form{[this] { return service.Host(); }};
    const test::ScratchFolder folder{"history"};
};

TEST_F(HistoryWindowTest, ShowsTheRecordsNewestFirstAsPlainText) {
    Open(kRecords);
    EXPECT_EQ(Probe::Rows(), kShown);
    EXPECT_EQ(Probe::EmptyText(), "");
}

// The selected rows, top to bottom whatever order they were picked in; with
// none selected, every row.
TEST_F(HistoryWindowTest, CopyPutsTheSelectedRowsOrAllOnTheClipboard) {
#ifdef _WIN32
    const std::string lineBreak = "\r\n";
#else
    const std::string lineBreak = "\n";
#endif
    Open(kRecords);
    ui::CopyToClipboard("before");
    Probe::ClickCopy();
    EXPECT_EQ(ui::ClipboardText(), kShown[0] + lineBreak + kShown[1] + lineBreak + kShown[2] + lineBreak +
                                       kShown[3] + lineBreak);
    Probe::Select({3, 1});
    Probe::ClickCopy();
    EXPECT_EQ(ui::ClipboardText(), kShown[1] + lineBreak + kShown[3] + lineBreak);
    Probe::Select({});
    Probe::ClickCopy();
    EXPECT_EQ(ui::ClipboardText().size(), (kShown[0] + kShown[1] + kShown[2] + kShown[3]).size() + 4 * lineBreak.size());
}

TEST_F(HistoryWindowTest, EmptySaysSoAndWhereToSwitchItOn) {
    const struct {
        bool keepHistory;
        const char* text;
    } cases[] = {
        {true, "No addresses are in the history yet."},
        {false, "No addresses are in the history yet. Keeping a history is off: it can be switched on in "
                "\"Settings...\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keepHistory);
        Open({}, c.keepHistory);
        EXPECT_EQ(Probe::EmptyText(), c.text);
        EXPECT_TRUE(Probe::Rows().empty());
        ui::CopyToClipboard("kept");
        Probe::ClickCopy();
        EXPECT_EQ(ui::ClipboardText(), "kept") << "nothing to copy";
        Probe::ClickClose();
        test::PumpPending();
        EXPECT_FALSE(HistoryWindowOpen());
    }
}

// Opened again while it is open, the one window shows the records of now.
TEST_F(HistoryWindowTest, OneWindowAtATimeItsRowsReadAnew) {
    Open({kRecords[0]});
    EXPECT_EQ(Probe::Rows(), std::vector<std::string>{kShown[3].substr(0, kShown[3].rfind('\t')) + "\tnow"});
    Open(kRecords);
    EXPECT_EQ(Probe::ShownWindows(), 1);
    EXPECT_EQ(Probe::Rows(), kShown);
    Open({});
    EXPECT_EQ(Probe::EmptyText(), "No addresses are in the history yet.");
}

TEST_F(HistoryWindowTest, OpenFolderOpensTheFolderOfTheFileAndCloseCloses) {
    Open(kRecords);
    EXPECT_EQ(Probe::ClickOpenFolder(), Utf8(folder.Path()));
    EXPECT_TRUE(HistoryWindowOpen());
    Probe::ClickClose();
    test::PumpPending();
    EXPECT_FALSE(HistoryWindowOpen());

    // No folder yet (nothing was ever kept): nothing to open.
    ShowHistoryWindow(form, HistorySource{.load = [] { return kRecords; },
                                          .folder = Utf8(folder / "not made"),
                                          .keepHistory = true});
    test::PumpPending();
    EXPECT_EQ(Probe::ClickOpenFolder(), "");
}

// A history that cannot be read is no empty one: the window says why, as plain text.
TEST_F(HistoryWindowTest, AFileThatCannotBeReadIsSaidSo) {
    ShowHistoryWindow(form, HistorySource{.load = []() -> std::vector<HistoryRecord> {
                                              throw std::runtime_error("Permission denied <b>\x1B</b>");
                                          },
                                          .folder = Utf8(folder.Path()),
                                          .keepHistory = true});
    test::PumpPending();
    ASSERT_TRUE(HistoryWindowOpen());
    EXPECT_EQ(Probe::EmptyText(), "The history could not be read: Permission denied <b>\\x1B</b>");
    EXPECT_TRUE(Probe::Rows().empty());
}

TEST_F(HistoryWindowTest, EscapeClosesIt) {
    Open(kRecords);
    Probe::PressEscape();
    test::PumpPending();
    EXPECT_FALSE(HistoryWindowOpen());
}

// "History..." beside "Settings..." in the window's menu and the tray's,
// each opening the one window; it says whether KeepHistory is on as the
// settings hold it.
TEST_F(HistoryWindowTest, HistoryInBothMenusOpensTheOneWindow) {
    const test::ScratchStore scratch;
    scratch.Plant("", kKeepHistoryValue, settings::DwordData(1));
    WindowCommands commands(form, SettingsLocation{scratch.File(), scratch.ApplicationKey()},
                            [](const ChangeNoticeText&) {});
    EXPECT_EQ(WindowMenuProbe::ItemText(commands.Menu(), Id(WindowItem::History)), "History...");
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::History));
    test::PumpPending();
    ASSERT_TRUE(HistoryWindowOpen());
    // The history is kept: the address the window shows is its newest record.
    const std::vector<std::string> rows = Probe::Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find("\tIPv4\t10.0.0.1\tnow"), std::string::npos) << rows.front();
    Probe::ClickClose();
    test::PumpPending();
    ASSERT_FALSE(HistoryWindowOpen());

    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::TrayIcon));
    ASSERT_NE(commands.Extras(), nullptr);
    ui::TTrayIcon& tray = commands.Extras()->Tray();
    EXPECT_EQ(TrayProbe::ItemText(tray, Id(TrayItem::History)), "History...");
    TrayProbe::Click(tray, Id(TrayItem::History));
    test::PumpPending();
    EXPECT_TRUE(HistoryWindowOpen());
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::History));
    test::PumpPending();
    EXPECT_EQ(Probe::ShownWindows(), 1);
}

// Without the settings, KeepHistory reads as off, and the window says how to
// switch it on. It goes with the main window's commands.
TEST_F(HistoryWindowTest, WithoutSettingsTheMenusWindowSaysTheHistoryIsOff) {
    {
        WindowCommands commands(form, std::nullopt, [](const ChangeNoticeText&) {});
        WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::History));
        test::PumpPending();
        ASSERT_TRUE(HistoryWindowOpen());
        EXPECT_EQ(Probe::EmptyText(), EmptyHistoryText(false));
    }
    test::PumpPending();
    EXPECT_FALSE(HistoryWindowOpen());
    EXPECT_EQ(Probe::ShownWindows(), 0);
}

}  // namespace
}  // namespace tovrin::app
