// The main window's remembered period and placement, with real widgets under
// the offscreen platform and a real settings file in a temporary folder.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ErrorDisplay.h"
#include "app/fMain.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"
#include "ui/UiTestSeam.h"
#include "settings/posix/RegistryDocument.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using settings::ForTesting::StoreProbe;

// Takes the main window through whole runs over one settings file in a scratch folder, then checks
// what was restored at show and saved at close. A test plants values with Write, or edits the
// file's bytes, before a run, and looks with Read, ValueNames or FileBytes after it. Run owns the
// order of a lifetime: construct, make main form, show, close, destroy. Modal boxes are answered
// by an observer that keeps their texts, so a reported failure becomes data to compare. The
// address service, the texts and the file outlive a single run, and tests that loop reset what
// they must.
constexpr const char* kKey = "Software\\tovrin";
constexpr const char* kSection = "TForm1";

class FormStorageTest : public testing::Test {
protected:
    void SetUp() override {
        InstallErrorDisplay();
        // The observer answers the box itself; with nobody there to press Ok, a modal box would
        // hold the test. The cast is unchecked, so a modal widget of another kind must not turn up
        // in these tests.
        ui::ForTesting::SetModalBoxObserver([this](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            messages.push_back(box.text().toStdString());
            box.done(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        // The observer captures this fixture, so it has to go before the fixture does.
        ui::ForTesting::SetModalBoxObserver(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    [[nodiscard]] fs::path File() const { return folder_ / "registry.reg"; }
    [[nodiscard]] settings::SettingsStore Store() const { return settings::SettingsStore(File(), kKey); }
    void Write(const char* name, const std::string& value) { StoreProbe::WriteString(Store(), kSection, name, value); }
    // The fallback tells a missing value from one stored as an empty string, a difference the
    // period tests depend on.
    [[nodiscard]] std::string Read(const char* name) const { return Store().ReadString(kSection, name, "<none>"); }

    // One run of the program's window: shown, then `whileShown`, then closed and destroyed.
    void Run(const std::function<void(TForm1&)>& whileShown = nullptr) {
        TForm1 form([this] { return service.Host(); }, SettingsLocation{File(), kKey});
        ui::TApplication::Instance()->SetMainForm(form);
        if (beforeShow) beforeShow(form);
        form.Show();
        test::PumpFor(std::chrono::milliseconds(50));  // let posted work such as a minimize happen
        if (whileShown) whileShown(form);
        // Closing is what saves in an ordinary run. Leaving it to the destructor takes another
        // path, which DestroyWithoutASaveSavesThenAndSaysSo covers.
        form.Close();
        // The application was given this form by reference, so it is cleared while the local form
        // still exists.
        ui::ForTesting::ClearMainForm();
    }

    // Reads in binary so that the \r\n line ends survive, which both the editing and the
    // byte-for-byte comparisons need. A file that is not there gives an empty string.
    [[nodiscard]] std::string FileBytes() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    test::ScratchFolder folder_{"storage"};
    test::AddressService service;
    // Texts of the boxes in the order they came up. Run does not empty it, so a test that counts
    // per run clears it first.
    std::vector<std::string> messages;
    std::function<void(TForm1&)> beforeShow;
};

TEST_F(FormStorageTest, FirstRunCreatesTheKeyAtShowAndTheTenValuesAtClose) {
    // Both flags start as the opposite of what is expected, so a callback that did not run fails
    // the test.
    bool keyAfterShow = false;
    bool sectionAfterShow = true;
    std::string normPos;
    Run([&](TForm1& form) {
        // The outer frame: the inner 181 by 23 and whatever frame the window system adds.
        normPos = "243,327," + std::to_string(243 + form.Width()) + "," + std::to_string(327 + form.Height());
        keyAfterShow = StoreProbe::KeyExists(Store(), "");
        // Showing makes the program's key but not yet the window's section below it; that comes
        // with the save at close.
        sectionAfterShow = StoreProbe::KeyExists(Store(), kSection);
        EXPECT_EQ(form.Left(), 243);
        EXPECT_EQ(form.Top(), 327);
        EXPECT_EQ(form.OkresE.Text(), "5");
    });
    EXPECT_TRUE(keyAfterShow);
    EXPECT_FALSE(sectionAfterShow);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();

    // Positions are stored twice, plain and under a name with the screen size: on a 1024 by 768
    // screen, "NormPos" and "NormPos(1024x768)".
    const std::string suffix = "(" + std::to_string(ui::TApplication::ScreenWidth()) + "x" +
                               std::to_string(ui::TApplication::ScreenHeight()) + ")";
    // Comparing vectors checks the order of the names as well as their number.
    EXPECT_EQ(StoreProbe::ValueNames(Store(), kSection),
              (std::vector<std::string>{"FormVersion", "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos" + suffix,
                                        "MinMaxPos", "NormPos" + suffix, "NormPos", "Visible", "OkresE_Text"}));
    EXPECT_EQ(Read("FormVersion"), "0");
    EXPECT_EQ(Read("Flags"), "0");
    EXPECT_EQ(Read("ShowCmd"), "1");
    EXPECT_EQ(Read("PixelsPerInch"), "96");
    EXPECT_EQ(Read("MinMaxPos"), "-1,-1,-1,-1");
    EXPECT_EQ(Read(("MinMaxPos" + suffix).c_str()), "-1,-1,-1,-1");
    EXPECT_EQ(Read("NormPos"), normPos);
    EXPECT_EQ(Read(("NormPos" + suffix).c_str()), normPos);
    EXPECT_EQ(Read("Visible"), "0");
    EXPECT_EQ(Read("OkresE_Text"), "5");
}

TEST_F(FormStorageTest, PlacementComesBackUnchangedRunAfterRun) {
    // One run sets the place, and two more restore and save it untouched. If saving and restoring
    // measured from different edges of the frame, the corner would shift in each run and the texts
    // would differ.
    Run([](TForm1& form) { form.SetPosition(60, 70); });
    const std::string first = Read("NormPos");
    Run();
    Run();
    EXPECT_EQ(Read("NormPos"), first) << "the window must not creep by its frame";
    EXPECT_EQ(first.substr(0, 6), "60,70,");
}

TEST_F(FormStorageTest, DestroyWithoutASaveSavesThenAndSaysSo) {
    {
        TForm1 form([this] { return service.Host(); }, SettingsLocation{File(), kKey});
        // Neither made the main form nor closed: the destructor at the end of the block is the
        // only thing left that can save.
        form.Show();
    }  // torn down without a close, as when the close query never ran
    // This value tells the two saves apart: "1" from destruction here, "0" after a close in the
    // first test.
    EXPECT_EQ(Read("Visible"), "1");
    EXPECT_EQ(StoreProbe::ValueNames(Store(), kSection).size(), 10u);
}

TEST_F(FormStorageTest, WindowNeverShownNeverSaves) {
    { TForm1 form([this] { return service.Host(); }, SettingsLocation{File(), kKey}); }
    // Building and destroying the window leaves no file behind, so both the key and the first
    // fetch wait for the show.
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(service.Requests(), 0);
}

TEST_F(FormStorageTest, PeriodTextIsStoredTrimmedAndRestoredUnvalidated) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"  12 \t", "12"},
        {"", ""},
        {"abc", "abc"},
    };
    // Each case takes two runs, one to store and one to restore. The file is kept between cases,
    // so the empty text also has to replace the "12" before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Run([&](TForm1& form) { form.OkresE.SetText(c.typed); });
        EXPECT_EQ(Read("OkresE_Text"), c.stored);
        // Not one of the stored texts, so the empty case cannot pass just because the callback did
        // not run.
        std::string restored = "<not shown>";
        Run([&](TForm1& form) { restored = form.OkresE.Text(); });
        EXPECT_EQ(restored, c.stored);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(FormStorageTest, RemovedPeriodValueGivesTheDesignedFive) {
    // Anything but the designed 5 will do, or the last check could not tell a restored value from
    // the default.
    Run([](TForm1& form) { form.OkresE.SetText("9"); });
    // The section stays, the period value goes, as a person editing the file would leave it.
    {
        std::string bytes = FileBytes();
        const auto at = bytes.find("\"OkresE_Text\"");
        // Stops here when the name is absent, since erase would throw for a position of npos.
        ASSERT_NE(at, std::string::npos);
        // Takes out the whole line with its line end. For "OkresE_Text"="9" at offset 100 the \r\n
        // is at 117, so 117 + 2 - 100 = 19 bytes go.
        bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next run reads it.
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string restored;
    Run([&](TForm1& form) { restored = form.OkresE.Text(); });
    EXPECT_EQ(restored, "5");
}

TEST_F(FormStorageTest, StoredPlacementMovesTheWindowByItsCornerOnly) {
    // A left of -1 marks a case whose exact place depends on the screen, so only the bounds are
    // checked. Commas and blanks both separate numbers, and several in a row count as one:
    // "100,,200" is 100 and 200.
    const struct {
        const char* normPos;
        int left;
        int top;
    } cases[] = {
        {"100,200,900,900", 100, 200},  // right and bottom change nothing for a fixed window
        {"100,200", 100, 200},
        {"100 200", 100, 200},
        {"100,,200", 100, 200},
        {"x,200", 243, 200},  // a word that is not a number keeps the window's own
        {"5000,5000", -1, -1},  // off every screen: moved onto the nearest
        {"2147483647,-2147483648", -1, -1},  // as far as numbers go, and still no overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normPos);
        // The last case's close saved NormPos and its copy named for the screen size; starting
        // without a file leaves the planted value alone. Removing a file that does not exist is no
        // error.
        fs::remove(File());
        Write("NormPos", c.normPos);
        Run([&](TForm1& form) {
            if (c.left >= 0) {
                EXPECT_EQ(form.Left(), c.left);
                EXPECT_EQ(form.Top(), c.top);
            } else {
                EXPECT_GE(form.Left(), 0);
                EXPECT_GE(form.Top(), 0);
                EXPECT_LE(form.Left() + form.ClientWidth(), ui::TApplication::ScreenWidth());
                EXPECT_LE(form.Top() + form.ClientHeight(), ui::TApplication::ScreenHeight());
            }
            // The size stays as designed even for "100,200,900,900", whose corners are 800 by 700
            // apart.
            EXPECT_EQ(form.ClientWidth(), 181);
            EXPECT_EQ(form.ClientHeight(), 23);
        });
    }
}

TEST_F(FormStorageTest, OtherResolutionKeepsTheDesignedPlaceButNotTheRest) {
    Write("NormPos", "100,200,300,300");
    // Runs here save "96", so this stands for a file from a display of another density. The stored
    // place is then ignored, while the show command and the period still apply.
    Write("PixelsPerInch", "120");
    Write("ShowCmd", "3");
    Write("OkresE_Text", "7");
    Run([&](TForm1& form) {
        // The window is maximized, so its current corner says nothing about the place it would
        // return to; the placement holds that.
        const ui::Rect normal = form.GetPlacement().normalPosition;
        EXPECT_EQ(normal.left, 243);
        EXPECT_EQ(normal.top, 327);
        EXPECT_EQ(form.State(), ui::WindowState::Maximized);
        EXPECT_EQ(form.OkresE.Text(), "7");
    });
}

TEST_F(FormStorageTest, NegativeFormVersionSkipsOneRestoreAndTheNextSaveRepairsIt) {
    Write("FormVersion", "-1");
    Write("NormPos", "100,200");
    Write("OkresE_Text", "7");
    Run([&](TForm1& form) {
        EXPECT_EQ(form.Left(), 243);
        EXPECT_EQ(form.OkresE.Text(), "5");
        // Gives the close something new to save, so the second run can show that restoring works
        // again and does not just find the planted 100,200.
        form.SetPosition(150, 250);
    });
    EXPECT_EQ(Read("FormVersion"), "0");
    Run([&](TForm1& form) {
        EXPECT_EQ(form.Left(), 150);
        EXPECT_EQ(form.Top(), 250);
    });
}

TEST_F(FormStorageTest, ShowCommandGivesTheWindowState) {
    const struct {
        const char* showCmd;
        ui::WindowState state;
        bool applicationMinimized;
    } cases[] = {
        {"2", ui::WindowState::Minimized, true},   {"6", ui::WindowState::Minimized, true},
        {"7", ui::WindowState::Minimized, true},   {"3", ui::WindowState::Maximized, false},
        {"1", ui::WindowState::Normal, false},     {"0", ui::WindowState::Normal, false},
        {"4", ui::WindowState::Normal, false},     {"-1", ui::WindowState::Normal, false},
        {"junk", ui::WindowState::Normal, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showCmd);
        fs::remove(File());
        Write("ShowCmd", c.showCmd);
        bool minimized = false;
        Run([&](TForm1& form) {
            // The minimize is posted and follows the show by a few timer ticks,
            // later than Run's short wait on a busy machine.
            if (c.applicationMinimized) {
                // The result is not looked at: if the wait runs out, the check of the state below
                // fails and names the case.
                test::PumpUntil([] { return ui::TApplication::Instance()->Minimized(); });
            }
            EXPECT_EQ(form.State(), c.state);
            minimized = ui::TApplication::Instance()->Minimized();
        });
        EXPECT_EQ(minimized, c.applicationMinimized);
        if (c.applicationMinimized) {
            // The saved command describes the state and is not the planted text: "6" and "7" also
            // come back as "2".
            EXPECT_EQ(Read("ShowCmd"), "2") << "closed while minimized";
        }
    }
}

TEST_F(FormStorageTest, ValueOfTheWrongTypeIsReportedAtEveryStartAndNothingIsSaved) {
    // A number where the restore expects text.
    Store().WriteValue(kSection, "Flags", settings::DwordData(0));
    Write("OkresE_Text", "7");
    // Taken after both writes, so that it is the exact state the runs must leave alone.
    const std::string before = FileBytes();
    for (int run = 0; run < 2; ++run) {
        messages.clear();
        Run([&](TForm1& form) {
            EXPECT_EQ(form.Left(), 243);
            // The planted 7 is not reached: the restore ends at Flags, and the designed text
            // stays.
            EXPECT_EQ(form.OkresE.Text(), "5");
            // The service counts across runs, so the first run ends at 1 and the second at 2.
            EXPECT_EQ(service.Requests(), run + 1) << "the refresh runs after the failed restore";
        });
        EXPECT_EQ(messages, (std::vector<std::string>{"Invalid data type for 'Flags'"}));
        EXPECT_EQ(FileBytes(), before);
    }
}

TEST_F(FormStorageTest, DamagedFileIsReportedAndNeverOverwritten) {
    std::ofstream(File(), std::ios::binary) << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n\"Flags\"=bogus\r\n";
    const std::string before = FileBytes();
    Run();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(File().string()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("line 4"), std::string::npos) << messages[0];
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(FormStorageTest, UnwritableSectionGivesTwoMessagesAndTheWindowCloses) {
    Run([&](TForm1&) {
        // A folder where the save's temporary file must go makes every write fail.
        fs::create_directories(folder_ / "registry.reg.tmp" / "blocker");
    });
    // Getting this far also shows that a failed save does not keep the window open.
    EXPECT_EQ(messages, (std::vector<std::string>{"Failed to create key TForm1.", "Failed to create key TForm1."}));
}

}  // namespace
}  // namespace tovrin::app
