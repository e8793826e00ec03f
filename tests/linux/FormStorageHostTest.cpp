// The form storage on a plain window, told of the screen and the program by a
// host the test controls: other resolutions, another start-up resolution, a
// window that is not the main one, a minimized program. Real widgets under
// the offscreen platform, a real settings file in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Dispatch.h"
#include "ui/Form.h"
#include "settings/FormStorageHost.h"
#include "settings/JvFormStorage.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::settings {
namespace {

namespace fs = std::filesystem;
using ForTesting::StoreProbe;

// The storage under test and the fixture's own Store() and Read() share this key and section, so
// the checks look at the very values the window saved.
constexpr const char* kKey = "Software\\tovrin";
constexpr const char* kSection = "TForm1";

// Answers from plain fields that are read at each call, so a test can change the screen or the
// program's state between runs. A request to minimize is merely counted.
class TestHost final : public FormStorageHost {
public:
    [[nodiscard]] ScreenSize PrimaryScreenSize() const override { return screen; }
    [[nodiscard]] int StartupPixelsPerInch() const override { return pixelsPerInch; }
    [[nodiscard]] bool IsMainForm(const ui::TForm& /*form*/) const override { return mainForm; }
    [[nodiscard]] bool ProgramMinimized() const override { return programMinimized; }
    void MinimizeProgramAfterShow() override { ++minimizeRequests; }

    ScreenSize screen{1024, 768};
    int pixelsPerInch = 96;
    bool mainForm = true;
    bool programMinimized = false;
    int minimizeRequests = 0;
};

// A window with one stored property, "Period.Text", held in a string.
struct Window {
    // Both property functions capture `this`, which is why a Window can be neither copied nor
    // moved. The storage takes the form by reference and is declared last, so the form and the
    // period exist before it.
    Window(TestHost& host, const fs::path& file)
        : storage(form, host, file, kKey, kSection,
                  {{"Period.Text", [this] { return PeriodText(); },
                    [this](std::string_view text) { period = std::string(text); }}}) {
        // The designed place, set before Show() restores anything. It differs from the positions
        // the tests store, so a form still at 243, 327 was not moved by the storage.
        form.SetPosition(243, 327);
        form.SetClientSize(181, 23);
    }
    // Members are destroyed in reverse order, which would take the storage away before the form.
    // Destroying the form here lets its destroy event still reach the storage and save once more.
    ~Window() { form.Destroy(); }  // while the storage that took the event still exists
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] std::string PeriodText() const {
        if (periodFails) throw std::runtime_error("the period cannot be read");
        return period;
    }

    ui::TForm form;
    std::string period = "5";
    bool periodFails = false;
    TJvFormStorage storage;
};

class FormStorageHostTest : public testing::Test {
protected:
    void SetUp() override {
        // The storage's failures arrive here instead of in the test body. Rethrowing is the way to
        // get at the text inside an exception_ptr; the tests then compare or expect an empty list.
        ui::SetFailureReporter([this](const void*, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures.emplace_back(e.what());
            }
        });
    }
    void TearDown() override {
        ui::SetFailureReporter(nullptr);
    }

    [[nodiscard]] fs::path File() const { return folder_ / "registry.reg"; }
    [[nodiscard]] SettingsStore Store() const { return SettingsStore(File(), kKey); }
    [[nodiscard]] std::string Read(const std::string& name) const {
        return Store().ReadString(kSection, name, "<none>");
    }

    // One run: shown, then `whileShown`, then closed and torn down.
    void Run(const std::function<void(Window&)>& whileShown = nullptr) {
        // The window is new each time, so what one run hands to the next goes through the settings
        // file. Show() restores; Close() saves, and the window's destructor saves again.
        Window window(host, File());
        window.form.Show();
        if (whileShown) whileShown(window);
        window.form.Close();
    }

    test::ScratchFolder folder_{"storage-host"};
    TestHost host;
    std::vector<std::string> failures;
};

TEST_F(FormStorageHostTest, EachScreenResolutionGetsBackItsOwnPosition) {
    host.screen = {1024, 768};
    Run([](Window& window) { window.form.SetPosition(100, 200); });
    // The first eight characters are the left and top edge with their commas; what follows them is
    // left unchecked.
    EXPECT_EQ(Read("NormPos(1024x768)").substr(0, 8), "100,200,");
    EXPECT_EQ(Read("NormPos(1280x1024)"), "<none>");

    // The first start at a new resolution takes the position saved last, under the bare name.
    host.screen = {1280, 1024};
    Run([](Window& window) {
        EXPECT_EQ(window.form.Left(), 100);
        EXPECT_EQ(window.form.Top(), 200);
        window.form.SetPosition(300, 400);
    });
    EXPECT_EQ(Read("NormPos(1280x1024)").substr(0, 8), "300,400,");
    EXPECT_EQ(Read("MinMaxPos(1280x1024)"), Read("MinMaxPos"));

    // The last save so far left 300,400 under the bare name, so the first round can get 100,200
    // only from its own resolution's value. Its save then puts 100,200 under the bare name, and
    // the second round in turn depends on its own.
    const struct {
        ScreenSize screen;
        int left;
        int top;
    } cases[] = {{{1024, 768}, 100, 200}, {{1280, 1024}, 300, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
        host.screen = c.screen;
        Run([&](Window& window) {
            EXPECT_EQ(window.form.Left(), c.left);
            EXPECT_EQ(window.form.Top(), c.top);
        });
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(FormStorageHostTest, APositionFromAnotherStartupResolutionIsNotApplied) {
    host.pixelsPerInch = 96;
    Run([](Window& window) {
        window.form.SetPosition(100, 200);
        window.period = "7";
    });
    EXPECT_EQ(Read("PixelsPerInch"), "96");

    // The file now says 96 and the host 120. This mismatch holds back the position but not the
    // stored property, and the save at the end of the run writes the new 120.
    host.pixelsPerInch = 120;
    Run([](Window& window) {
        EXPECT_EQ(window.form.Left(), 243) << "the designed place stays";
        EXPECT_EQ(window.form.Top(), 327);
        EXPECT_EQ(window.period, "7") << "the period is restored all the same";
    });
    EXPECT_EQ(Read("PixelsPerInch"), "120");
    EXPECT_TRUE(failures.empty());
}

TEST_F(FormStorageHostTest, AStoredMinimizedStateMinimizesTheProgramOnlyForTheMainWindow) {
    const struct {
        const char* showCmd;
        bool mainForm;
        ui::WindowState formState;
        int minimizeRequests;
    } cases[] = {
        {"2", true, ui::WindowState::Normal, 1},      // the program minimizes, not the window
        {"6", true, ui::WindowState::Normal, 1},
        {"7", true, ui::WindowState::Normal, 1},
        {"2", false, ui::WindowState::Minimized, 0},  // another window minimizes itself
        {"3", true, ui::WindowState::Maximized, 0},
        {"5", true, ui::WindowState::Normal, 0},
        {"9", true, ui::WindowState::Normal, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.showCmd << (c.mainForm ? " main window" : " other window"));
        // With the file gone, ShowCmd is the one stored value, so neither a position nor a state
        // saved by the round before can affect the result.
        fs::remove(File());
        StoreProbe::WriteString(Store(), kSection, "ShowCmd", c.showCmd);
        host.mainForm = c.mainForm;
        host.minimizeRequests = 0;
        ui::WindowState state = ui::WindowState::Normal;
        // The state is copied while the window is shown, because the window is gone when Run
        // returns. Run's own save may change the file but not this copy.
        Run([&](Window& window) { state = window.form.State(); });
        EXPECT_EQ(state, c.formState);
        EXPECT_EQ(host.minimizeRequests, c.minimizeRequests);
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(FormStorageHostTest, AMinimizedProgramIsSavedMinimizedOnlyFromTheMainWindow) {
    host.programMinimized = true;
    for (const bool mainForm : {true, false}) {
        SCOPED_TRACE(mainForm ? "main window" : "other window");
        fs::remove(File());
        host.mainForm = mainForm;
        // Run without a callback shows and closes the window. The program counts as minimized in
        // both rounds, so the difference between "2" and "1" comes from `mainForm` alone.
        Run();
        EXPECT_EQ(Read("ShowCmd"), mainForm ? "2" : "1");
    }
}

TEST_F(FormStorageHostTest, AValueThatCannotBeTakenEndsTheSaveAfterTheValuesBeforeIt) {
    // Set after Show(), so the restore is over, and left set until the window is gone, so both
    // saves meet the failure.
    Run([](Window& window) { window.periodFails = true; });
    // The close query's save and the destroy event's each report it.
    EXPECT_EQ(failures, (std::vector<std::string>{"the period cannot be read", "the period cannot be read"}));
    // The form's own values are written ahead of the stored properties. The nine names, with
    // Visible last, show that the save got as far as the period and stopped there.
    const std::vector<std::string> names = StoreProbe::ValueNames(Store(), kSection);
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "FormVersion");
    EXPECT_EQ(names.back(), "Visible");
    EXPECT_EQ(Read("Visible"), "1") << "the destroy event saved last";
    // The property Period.Text is stored with an underscore in place of the dot.
    EXPECT_EQ(Read("Period_Text"), "<none>");
}

}  // namespace
}  // namespace tovrin::settings
