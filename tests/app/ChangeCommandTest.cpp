// The command on change as the program runs it: the real main window and its
// extras against a scripted address service on loopback, the command a
// recorder program (tests/support/ArgumentRecorder.h) in a folder whose path
// has a blank and non-ASCII letters, started for real on each port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ChangeCommand.h"
#include "app/DesktopExtras.h"
#include "app/OptInSwitches.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/ArgumentRecorder.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchStore.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;  // of one run

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A path in double quotes: the same on both ports' rules while it holds no
// quote, no backslash before a quote, and (Linux) no $ or `.
std::string Quoted(const fs::path& path) { return "\"" + Utf8(path) + "\""; }

// Arguments of the command's own that a shell would read otherwise, and how each port's rule splits them.
constexpr const char* kShellLookingArguments = R"( ; $(touch pwned) it's back\slash "two words" "")";
const Arguments kShellLookingSplit = {";", "$(touch", "pwned)", "it's", "back\\slash", "two words", ""};

// A tooltip's text as the tray keeps it: cut to its limit, ending in "...".
std::string CutToToolTip(const std::string& text) {
    return text.size() <= kToolTipBytes ? text : text.substr(0, kToolTipBytes - kCutMark.size()) + std::string(kCutMark);
}

Arguments Expected(std::string newAddress, std::string oldAddress, std::string family) {
    Arguments run = kShellLookingSplit;
    run.insert(run.end(), {std::move(newAddress), std::move(oldAddress), std::move(family)});
    return run;
}

class ChangeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetFailureReporter(
            [this](const void*, std::exception_ptr failure) { failures.push_back(test::RaisedBy(failure).message); });
        fs::create_directory(folder_);
        recorder_ = test::PutArgumentRecorder(folder_);
    }
    void TearDown() override {
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    // The window as the program makes it, with OnChangeCommand set to
    // `commandLine` and the tray icon on in its settings; the notices recorded.
    struct Window {
        Window(ChangeCommandTest& test, const std::string& commandLine)
            : form([&test] { return test.service.Host(); }, Planted(test.store, commandLine)),
              commands(form, SettingsLocation{test.store.File(), test.store.ApplicationKey()}, [this](const ChangeNoticeText& n) { notices.push_back(n); }),
              extras(*commands.Extras()) {
            ui::TApplication::Instance()->SetMainForm(form);
        }
        static SettingsLocation Planted(const test::ScratchStore& store, const std::string& commandLine) {
            store.Store().WriteStrings("", {{std::string(kOnChangeCommandValue), commandLine}});
            store.Plant("", kTrayIconValue, settings::DwordData(1));
            return {store.File(), store.ApplicationKey()};
        }
        [[nodiscard]] bool Running() const { return extras.Command()->Running(); }
        [[nodiscard]] std::string ToolTip() { return ui::ForTesting::TrayProbe::ToolTip(extras.Tray()); }
        std::vector<ChangeNoticeText> notices;
        TForm1 form;
        WindowCommands commands;
        DesktopExtras& extras;
    };

    [[nodiscard]] std::string RecorderLine() const {
        return Quoted(recorder_) + " " + Quoted(log_) + " " + Quoted(gate_) + kShellLookingArguments;
    }
    [[nodiscard]] std::vector<Arguments> Runs() const { return test::RecordedRuns(log_); }
    void OpenGate() const { std::ofstream(gate_) << "open"; }

    test::ScratchFolder scratch_{"command"};
    test::ScratchStore store;
    test::AddressService service;
    std::vector<std::string> failures;
    const fs::path folder_ = scratch_ / fs::path(u8"the command's folder \u017c\u00f3\u0142w");
    fs::path recorder_;
    const fs::path log_ = folder_ / fs::path(u8"runs \u00e9.txt");
    const fs::path gate_ = folder_ / "gate";
};

TEST_F(ChangeCommandTest, EachChangeRunsTheCommandWithTheNewAndOldAddressAndTheFamily) {
    OpenGate();
    Window window(*this, RecorderLine());
    window.form.Show();
    EXPECT_FALSE(window.Running()) << "the first address of the run starts nothing";

    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return !window.Running(); }));
    service.SetBody("<html>Sign in to the hotel's network</html>");
    window.form.Timer1Timer(nullptr);
    EXPECT_FALSE(window.Running()) << "a reply that is no address";
    service.SetBody(" 10.0.0.3\r\n");
    window.form.Timer1Timer(nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return !window.Running(); }));
    window.form.Timer1Timer(nullptr);
    EXPECT_FALSE(window.Running()) << "the same address again";
    service.SetBody("2001:db8::7");
    window.form.Timer1Timer(nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return !window.Running(); }));

    EXPECT_EQ(Runs(), (std::vector<Arguments>{Expected("10.0.0.2", "10.0.0.1", "IPv4"), Expected("10.0.0.3", "10.0.0.2", "IPv4"),
                                        Expected("2001:db8::7", "10.0.0.3", "IPv6")}));
    EXPECT_FALSE(fs::exists("pwned")) << "no shell read the line";
    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(window.ToolTip(), "2001:db8::7");
    EXPECT_TRUE(failures.empty());
}

TEST_F(ChangeCommandTest, ChangesWhileTheCommandRunsWaitForItAndThenRunItOnceWithTheLatest) {
    Window window(*this, RecorderLine());
    window.form.Show();
    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return Runs().size() == 1; }));
    ASSERT_TRUE(window.Running()) << "held at the gate";

    service.SetBody("10.0.0.3\n");
    window.form.Timer1Timer(nullptr);
    service.SetBody("10.0.0.4\n");
    window.form.RefreshNow();
    EXPECT_EQ(Runs().size(), 1u) << "no second run while the first runs";

    OpenGate();
    ASSERT_TRUE(test::PumpUntil([&] { return Runs().size() == 2 && !window.Running(); }));
    EXPECT_EQ(Runs(), (std::vector<Arguments>{Expected("10.0.0.2", "10.0.0.1", "IPv4"), Expected("10.0.0.4", "10.0.0.2", "IPv4")}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(ChangeCommandTest, ACommandThatCannotStartIsToldOnceByTheTrayAndANoticeNeverByABox) {
    // Named as the recorder is but for a prefix, so that it may be put there later.
    const fs::path missing = folder_ / (u8"not yet " + recorder_.filename().u8string());
    Window window(*this, Quoted(missing) + " " + Quoted(log_) + " " + Quoted(gate_) + kShellLookingArguments);
    window.form.Show();
    EXPECT_EQ(window.ToolTip(), "10.0.0.1");

    service.SetBody("10.0.0.2\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_FALSE(window.Running());
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].title, "The command on change could not start");
    const std::string reason = window.notices[0].body;
    EXPECT_EQ(reason.rfind(Utf8(missing) + ": ", 0), 0u) << reason;
    EXPECT_GT(reason.size(), Utf8(missing).size() + 2) << "the system's reason follows";
    EXPECT_EQ(window.ToolTip(), CutToToolTip("10.0.0.2\ncommand on change could not start: " + reason));

    service.SetBody("10.0.0.3\n");
    window.form.Timer1Timer(nullptr);
    service.SetBody("10.0.0.4\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(window.notices.size(), 1u) << "told once, not at every change";
    EXPECT_NE(window.ToolTip().find("10.0.0.4\ncommand on change could not start"), std::string::npos);
    EXPECT_TRUE(failures.empty()) << "no box";

    // Once the program is there, the next change runs it, told against the
    // address of the last change it could not start for; the tooltip's line goes.
    fs::copy_file(recorder_, missing);
    OpenGate();
    service.SetBody("10.0.0.5\n");
    window.form.Timer1Timer(nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return !window.Running(); }));
    EXPECT_EQ(Runs(), (std::vector<Arguments>{Expected("10.0.0.5", "10.0.0.4", "IPv4")}));
    EXPECT_EQ(window.ToolTip(), "10.0.0.5");

    // Gone again: told again, once.
    fs::remove(missing);
    service.SetBody("10.0.0.6\n");
    window.form.Timer1Timer(nullptr);
    service.SetBody("10.0.0.7\n");
    window.form.Timer1Timer(nullptr);
    EXPECT_EQ(window.notices.size(), 2u);
    EXPECT_TRUE(failures.empty());
}

// Only the command named, no switch on: the extras exist for it, the icon
// stays hidden. A blank value, or one of another type, names none.
TEST_F(ChangeCommandTest, TheCommandIsReadAtStartAndAloneBringsTheExtras) {
    struct Case {
        const char* what;
        std::optional<settings::RegistryData> planted;
        std::optional<std::string> command;
    };
    const auto text = [&](std::string value) {
        const test::ScratchStore scratch;
        scratch.Store().WriteStrings("", {{std::string(kOnChangeCommandValue), std::move(value)}});
        return scratch.Store().ReadValue("", kOnChangeCommandValue);
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"a command", text(" \"/opt/x y/up\" --zone home"), " \"/opt/x y/up\" --zone home"},
        {"blanks", text(" \t "), std::nullopt},
        {"a number", settings::DwordData(1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScratchStore scratch;
        if (c.planted) scratch.Plant("", kOnChangeCommandValue, *c.planted);
        const SettingsLocation location{scratch.File(), scratch.ApplicationKey()};
        EXPECT_EQ(ReadChangeCommand(location), c.command);
        TForm1 form([this] { return service.Host(); });
        const WindowCommands commands(form, location, [](const ChangeNoticeText&) {});
        EXPECT_EQ(commands.Extras() != nullptr, c.command.has_value());
        if (commands.Extras()) {
            EXPECT_NE(commands.Extras()->Command(), nullptr);
            EXPECT_FALSE(commands.Extras()->Tray().Visible());
        }
        EXPECT_EQ(StartDesktopExtras(form, location) != nullptr, c.command.has_value());
    }
    EXPECT_EQ(ReadChangeCommand(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tovrin::app
