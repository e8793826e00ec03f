// The settings window on every port, driven through its real controls over
// a store of the test's own (ScratchStore.h): each field round-trips, an
// unusable value is named beside its field and saves nothing, closing it
// without a change writes nothing, "Test" asks the service typed in, and
// "Run now" starts the command typed in (a recorder, ArgumentRecorder.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ChangeCommand.h"
#include "app/Menus.h"
#include "app/SettingsWindow.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "settings/MultiStringText.h"
#include "settings/RegistryData.h"
#include "tests/support/AddressService.h"
#include "tests/support/ArgumentRecorder.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchStore.h"
#include "tests/support/ScriptedServer.h"
#include "ui/UiTestSeam.h"

namespace tovrin::app {
namespace {

using Probe = ForTesting::SettingsWindowProbe;
namespace fs = std::filesystem;

// u8string gives char8_t text in C++20, which does not convert to std::string by itself, so the
// bytes are copied over one by one.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A path in double quotes, as both ports' rules read it (it holds no quote).
std::string Quoted(const fs::path& path) { return "\"" + Utf8(path) + "\""; }

// The switches that the first round trip turns on and off together. The four tested further down
// have a list of their own.
constexpr SettingsField kSwitchesKept[] = {SettingsField::NotifyOnChange, SettingsField::TrayIcon,
                                           SettingsField::FailuresInTray, SettingsField::RefreshOnNetworkChange,
                                           SettingsField::ShowIPv6};

// The window is reached through free functions and a static probe, not through an object, so one
// left open would still be there for the next test. Its callbacks also hold "this", so it has to
// be closed while the fixture is alive.
class SharedSettingsWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The order matters. The window is closed first, then what the closing left in the queue
        // gets its turn, and the main form is cleared last. All of it happens before the members
        // are destroyed, which the window's callbacks and the form still refer to.
        CloseSettingsWindow();
        test::PumpPending();
        ui::ForTesting::ClearMainForm();
    }

    [[nodiscard]] SettingsLocation Location() const { return {scratch.File(), scratch.ApplicationKey()}; }

    // The ASSERT inside leaves only this function when it fails, not the test that called it.
    void Open() {
        // The callbacks read the members when the window calls them. A test can therefore change
        // shownAddress after opening and the next click sees the new one, while saves gathers one
        // pair for each save reported.
        ShowSettingsWindow(form, Location(),
                           SettingsWindowEvents{.saved = [this](const SettingsFormValues& before,
                                                                const SettingsFormValues& after) {
                               saves.emplace_back(before, after);
                           },
                                                .shownAddress = [this] { return shownAddress; },
                                                .locationNow = [this] { return locationNow; }});
        ASSERT_TRUE(SettingsWindowOpen());
    }

    test::ScratchStore scratch;
    // Declared before form, whose callback asks it for its host: members are destroyed in reverse
    // order, so the service outlives the form.
    test::AddressService service;
    // The owner, never shown: it refreshes nothing and stores nothing here.
    TForm1 form{[this] { return service.Host(); }};
    // The values before and after each reported save, in order. An empty list shows that no save
    // was reported, which an unchanged store could not show by itself.
    std::vector<std::pair<SettingsFormValues, SettingsFormValues>> saves;
    // What the main window shows, as "Run now" asks for it.
    std::optional<std::string> shownAddress;
    // Where its owner says the address is.
    std::string locationNow;
};

TEST_F(SharedSettingsWindowTest, EveryFieldRoundTripsWithTheStore) {
    const std::string pin(64, 'a');
    // Again 64 digits, but in capitals and different from the first pin, so a mix-up of the two
    // fields would be seen.
    const std::string pin6 = std::string(32, 'B') + std::string(32, '0');
    Open();
    // Read with the window already open but before anything is typed: the comparisons below need
    // the form as it was at that point.
    const SettingsFormValues before = ReadSettingsForm(Location());
    Probe::SetText(SettingsField::ServiceHost, "https://127.0.0.1:8443/ip");
    Probe::SetText(SettingsField::ServiceCertSha256, pin);
    Probe::SetText(SettingsField::ServiceHost6, "[::1]:8080");
    Probe::SetText(SettingsField::ServiceCert6Sha256, pin6);
    Probe::SetText(SettingsField::OnChangeCommand, "\"/opt/x y/up\" --zone home");
    for (const SettingsField field : kSwitchesKept) Probe::SetChecked(field, true);
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());

    const settings::SettingsStore store = scratch.Store();
    EXPECT_EQ(store.ReadString("", "ServiceHost", ""), "https://127.0.0.1:8443/ip");
    EXPECT_EQ(store.ReadString("", "ServiceCertSha256", ""), pin);
    EXPECT_EQ(store.ReadString("", "ServiceHost6", ""), "[::1]:8080");
    EXPECT_EQ(store.ReadString("", "ServiceCert6Sha256", ""), pin6);
    EXPECT_EQ(store.ReadString("", "OnChangeCommand", ""), "\"/opt/x y/up\" --zone home");
    for (const char* name : {"NotifyOnChange", "TrayIcon", "FailuresInTray", "RefreshOnNetworkChange", "ShowIPv6"}) {
        EXPECT_EQ(store.ReadValue("", name), settings::DwordData(1)) << name;
    }
    // An ASSERT, because the next lines index into saves and would read past its end if nothing
    // had been reported.
    ASSERT_EQ(saves.size(), 1U);
    EXPECT_EQ(saves[0].first, before);
    // The "after" that was reported must be what a new reading of the store gives, so a listener
    // may use it without reading again.
    EXPECT_EQ(saves[0].second, ReadSettingsForm(Location()));

    // Opened again, it shows what was saved; each back to empty or off.
    test::PumpPending();
    Open();
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "https://127.0.0.1:8443/ip");
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), pin);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost6), "[::1]:8080");
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCert6Sha256), pin6);
    EXPECT_EQ(Probe::Text(SettingsField::OnChangeCommand), "\"/opt/x y/up\" --zone home");
    for (const SettingsField field : kSwitchesKept) EXPECT_TRUE(Probe::Checked(field));
    for (const SettingsField field : {SettingsField::ServiceHost, SettingsField::ServiceCertSha256,
                                      SettingsField::ServiceHost6, SettingsField::ServiceCert6Sha256,
                                      SettingsField::OnChangeCommand}) {
        Probe::SetText(field, "");
    }
    for (const SettingsField field : kSwitchesKept) Probe::SetChecked(field, false);
    Probe::ClickOk();
    // The texts were emptied and the switches turned off, yet the form equals the one read from
    // the untouched store: an empty text and an absent one read alike, as do off and absent.
    EXPECT_EQ(ReadSettingsForm(Location()), before);
    EXPECT_EQ(saves.size(), 2U);
}

TEST_F(SharedSettingsWindowTest, AnUnusableValueIsNamedBesideItsFieldAndNothingIsSaved) {
    const std::string pinProblem = " is not a SHA-256 hash: it must be 64 hexadecimal digits, with or without colons";
    const struct {
        SettingsField field;
        const char* text;
        std::string problem;
    } cases[] = {
        {SettingsField::ServiceHost, "ftp://ip.example.net",
         "Not an address service: only http:// and https:// services can be asked."},
        {SettingsField::ServiceHost6, "[::1]:70000", "Not an address service: the port must be a number from 1 to 65535."},
        {SettingsField::ServiceCertSha256, "abc", "ServiceCertSha256" + pinProblem},
        {SettingsField::ServiceCert6Sha256, "gggg", "ServiceCert6Sha256" + pinProblem},
        {SettingsField::OnChangeCommand, " \"\" --zone home", "Not a command: the command line names no program."},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Probe::SetText(c.field, c.text);
        // A good change beside the bad one. It must not be saved either: one unusable field holds
        // back the whole form. The switch stays on through all the rounds and reaches the store
        // with the final OK.
        Probe::SetChecked(SettingsField::TrayIcon, true);
        Probe::ClickOk();
        EXPECT_TRUE(SettingsWindowOpen());
        EXPECT_EQ(Probe::Problem(c.field), c.problem);
        EXPECT_FALSE(scratch.AnythingStored());
        // An empty field passes the check, so the next round has just its own problem.
        Probe::SetText(c.field, "");
    }
    // Mended, OK clears every label and saves.
    Probe::SetText(SettingsField::ServiceHost, "http://127.0.0.1:8080/ip");
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(scratch.Store().ReadString("", "ServiceHost", ""), "http://127.0.0.1:8080/ip");
    EXPECT_EQ(scratch.Store().ReadValue("", "TrayIcon"), settings::DwordData(1));
    EXPECT_EQ(saves.size(), 1U);
}

TEST_F(SharedSettingsWindowTest, CancelOrOkWithNothingChangedWritesNothing) {
    Open();
    Probe::SetChecked(SettingsField::NotifyOnChange, true);
    Probe::SetText(SettingsField::ServiceHost, "http://127.0.0.1:1/ip");
    // Cancel drops a changed switch and a changed text together. The window opened next must show
    // the store's values, not what was typed into the last one.
    Probe::ClickCancel();
    EXPECT_FALSE(SettingsWindowOpen());
    // Lets what the closing left in the queue run before the window is opened again.
    test::PumpPending();
    Open();
    EXPECT_FALSE(Probe::Checked(SettingsField::NotifyOnChange));
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "");
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_FALSE(scratch.AnythingStored());
    // OK without a change closes the window but reports no save, so the owner has nothing to take
    // over.
    EXPECT_TRUE(saves.empty());
}

TEST_F(SharedSettingsWindowTest, TestShowsTheReplyOrWhatFailed) {
    // The server lives only inside the lambda. Its port is read before it is destroyed, so the
    // number belongs to a port that was just in use and that nobody is expected to answer on now.
    const std::uint16_t refusing = [] {
        const test::ScriptedServer gone([](test::ServerConnection&) {});
        return gone.Port();
    }();
    Open();
    // The typed text is what gets asked, though nothing has been saved, and the blanks around it
    // must not get in the way.
    Probe::SetText(SettingsField::ServiceHost, "  http://" + service.Host() + "/ip  ");
    Probe::ClickTest(SettingsField::ServiceHost);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: 10.0.0.1");
    // A plain service shows no certificate: nothing is asked.
    EXPECT_EQ(Probe::ClickTrust(SettingsField::ServiceHost, true), "");
    // The refused trust must leave the pin empty as well, not just return an empty text.
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), "");

    // An address without a scheme is accepted here and goes as far as the connection, which is
    // what fails.
    Probe::SetText(SettingsField::ServiceHost, "127.0.0.1:" + std::to_string(refusing));
    Probe::ClickTest(SettingsField::ServiceHost);
    // The box's text, its line break as the port shows one.
    const std::string refused = Probe::TestOutcome(SettingsField::ServiceHost);
    // Start and end are checked separately, as the line break between them differs from port to
    // port. Looking for the prefix at position 0 alone makes rfind a "starts with".
    EXPECT_EQ(refused.rfind("It failed: Socket Error # 10061", 0), 0U) << refused;
    EXPECT_TRUE(refused.ends_with("Connection refused.")) << refused;
    Probe::SetText(SettingsField::ServiceHost6, "ftp://x");
    // The address is unusable, so the outcome is a complaint about the text and not a socket
    // error. Unlike the label beside the field after OK, it names the field and quotes what was
    // typed.
    Probe::ClickTest(SettingsField::ServiceHost6);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6),
              "It failed: ServiceHost6: \"ftp://x\" is not an address service: only http:// and https:// services "
              "can be asked.");
    Probe::ClickCancel();
    EXPECT_FALSE(scratch.AnythingStored());
}

// The command as typed, once, with the shown address as the new and the old
// one and its family; nothing saved, whether or not it starts.
TEST_F(SharedSettingsWindowTest, RunNowStartsTheCommandTypedInWithTheShownAddress) {
    const test::ScratchFolder folder("run-now");
    // The recorder is given the log and the gate as its first two arguments. RecordedRuns leaves
    // them out, so the expected runs further down begin with --zone.
    const fs::path recorder = test::PutArgumentRecorder(folder.Path());
    const fs::path log = folder / "runs.txt";
    const fs::path gate = folder / "gate";
    // The stream is a temporary, destroyed at the end of the statement, so the gate file is
    // written and closed before the first run starts.
    std::ofstream(gate) << "open";
    Open();
    // The paths are quoted in case the folder's name holds blanks. The quotes around "my home"
    // must keep it one argument, which the recorded run shows.
    Probe::SetText(SettingsField::OnChangeCommand,
                   Quoted(recorder) + " " + Quoted(log) + " " + Quoted(gate) + " --zone \"my home\"");
    // With no address the command must not start at all. The wait for exactly one run after the
    // next click would fail if this click had started one too.
    Probe::ClickRunNow();
    EXPECT_EQ(Probe::RunNowOutcome(), "No address is shown yet: there is nothing to run it with.");

    // Set with the window already open, and with a blank and a line break around it. The command
    // must get the bare address, and the next click must ask for it anew.
    shownAddress = " 198.51.100.7\n";
    Probe::ClickRunNow();
    EXPECT_EQ(Probe::RunNowOutcome(), "Started.");
    // The command runs as a process of its own, so "Started." does not mean it has recorded
    // anything yet. The test keeps the event queue moving until the log holds the run.
    ASSERT_TRUE(test::PumpUntil([&] { return test::RecordedRuns(log).size() == 1; }));
    shownAddress = "2001:db8::5";
    Probe::ClickRunNow();
    ASSERT_TRUE(test::PumpUntil([&] { return test::RecordedRuns(log).size() == 2; }));
    using Run = std::vector<std::string>;
    // No change took place, so the same address stands in both places. The family follows from the
    // address: the one with colons is IPv6.
    EXPECT_EQ(test::RecordedRuns(log), (std::vector<Run>{{"--zone", "my home", "198.51.100.7", "198.51.100.7", "IPv4"},
                                                         {"--zone", "my home", "2001:db8::5", "2001:db8::5", "IPv6"}}));

    // A program that is not there: the start's failure, beside the field.
    const fs::path missing = folder / "no such program";
    Probe::SetText(SettingsField::OnChangeCommand, Quoted(missing) + " --zone home");
    Probe::ClickRunNow();
    const std::string failed = Probe::RunNowOutcome();
    EXPECT_EQ(failed.rfind(Utf8(missing) + ": ", 0), 0U) << failed;
    // The reason comes from the system and differs between platforms, so its text is not compared.
    // The 2 is the length of ": ", and anything longer means that a reason is there.
    EXPECT_GT(failed.size(), Utf8(missing).size() + 2) << "the system's reason follows";
    // Still the two earlier runs: the failed start has recorded nothing.
    EXPECT_EQ(test::RecordedRuns(log).size(), 2U);

    Probe::ClickCancel();
    EXPECT_FALSE(scratch.AnythingStored());
    EXPECT_TRUE(saves.empty());
}

// Saved from the window the menus open, a command takes effect at once: the
// next change runs it, told against the address of now; another line takes
// over from the next change; emptied, none runs.
TEST_F(SharedSettingsWindowTest, ACommandSavedFromTheMenusWindowRunsFromTheNextChange) {
    using ui::ForTesting::WindowMenuProbe;
    const test::ScratchFolder folder("saved-command");
    const fs::path recorder = test::PutArgumentRecorder(folder.Path());
    const fs::path log = folder / "runs.txt";
    const fs::path gate = folder / "gate";
    std::ofstream(gate) << "open";
    const std::string line = Quoted(recorder) + " " + Quoted(log) + " " + Quoted(gate);
    // This object, not the fixture's Open, gives the window its callbacks here, which is why saves
    // stays empty to the end. The notices it would show are dropped.
    WindowCommands commands(form, Location(), [](const ChangeNoticeText&) {});
    // Showing the form gets it its first address, 10.0.0.1. The first recorded run names that one
    // as the old address.
    form.Show();
    // With nothing switched on there are no extras. The first saved command has to bring them into
    // being while the program runs.
    ASSERT_EQ(commands.Extras(), nullptr);
    // Goes the user's way: menu, field, OK. The queue is emptied first so that a window closed by
    // an earlier save is out of the way. A failing ASSERT leaves only the lambda.
    const auto save = [&](const std::string& command) {
        test::PumpPending();
        WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::Settings));
        ASSERT_TRUE(SettingsWindowOpen());
        Probe::SetText(SettingsField::OnChangeCommand, command);
        Probe::ClickOk();
        ASSERT_FALSE(SettingsWindowOpen());
        EXPECT_EQ(scratch.Store().ReadString("", std::string(kOnChangeCommandValue), "(none)"), command);
    };
    // Changes what the service answers and then calls the timer's handler by hand, so the refresh
    // comes now and the test need not wait for the interval.
    const auto change = [&](const std::string& address) {
        service.SetBody(address + "\n");
        form.Timer1Timer(nullptr);
    };
    using Run = std::vector<std::string>;

    save(line);
    ASSERT_NE(commands.Extras(), nullptr);
    ASSERT_NE(commands.Extras()->Command(), nullptr);
    change("10.0.0.2");
    // Two conditions, as the recorder writes its log before it ends. Going on with the log alone
    // could meet the next save while the first command still runs.
    ASSERT_TRUE(test::PumpUntil([&] { return test::RecordedRuns(log).size() == 1 && !commands.Extras()->Command()->Running(); }));

    save(line + " --again");
    change("10.0.0.3");
    ASSERT_TRUE(test::PumpUntil([&] { return test::RecordedRuns(log).size() == 2 && !commands.Extras()->Command()->Running(); }));
    EXPECT_EQ(test::RecordedRuns(log), (std::vector<Run>{{"10.0.0.2", "10.0.0.1", "IPv4"},
                                                         {"--again", "10.0.0.3", "10.0.0.2", "IPv4"}}));

    save("");
    // The extras themselves remain after the command is gone, or this line could not reach through
    // them.
    EXPECT_EQ(commands.Extras()->Command(), nullptr);
    change("10.0.0.4");
    test::PumpPending();
    EXPECT_EQ(test::RecordedRuns(log).size(), 2U);
    EXPECT_TRUE(saves.empty()) << "the menus' window reports to the commands";
}

// The list's buttons as a user presses them, the field above editing the
// selected entry; one entry is ServiceHost, two or more ServiceHosts.
TEST_F(SharedSettingsWindowTest, TheServiceListIsEditedThroughItsButtonsAndStoredByItsLength) {
    using Lines = std::vector<std::string>;
    using Button = ServiceListButton;
    // In the order Add, Remove, MoveUp, MoveDown, so {true, false, false, false} is a list of one:
    // it can grow, but its last entry can be neither removed nor moved.
    const auto enabled = [] {
        return std::vector<bool>{Probe::ListEnabled(Button::Add), Probe::ListEnabled(Button::Remove),
                                 Probe::ListEnabled(Button::MoveUp), Probe::ListEnabled(Button::MoveDown)};
    };
    Open();
    EXPECT_EQ(Probe::Services(), Lines{""});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));
    Probe::SetText(SettingsField::ServiceHost, "http://127.0.0.1:8080/ip");
    // The new entry is empty and selected at once, so the field goes blank and the next text goes
    // into it, not over the first service.
    Probe::ClickList(Button::Add);
    EXPECT_EQ(Probe::SelectedService(), 1U);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "");
    Probe::SetText(SettingsField::ServiceHost, "127.0.0.1:8081");
    // Typing changes the selected entry straight away, without a button to confirm it.
    EXPECT_EQ(Probe::Services(), (Lines{"http://127.0.0.1:8080/ip", "127.0.0.1:8081"}));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false}));
    Probe::ClickList(Button::MoveUp);
    EXPECT_EQ(Probe::Services(), (Lines{"127.0.0.1:8081", "http://127.0.0.1:8080/ip"}));
    EXPECT_EQ(Probe::SelectedService(), 0U);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "127.0.0.1:8081");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true}));
    Probe::ClickOk();
    ASSERT_FALSE(SettingsWindowOpen());
    const auto multi = [](const Lines& lines) {
        return settings::RegistryData{settings::RegistryType::MultiString, settings::Latin1LinesToMultiString(lines)};
    };
    EXPECT_EQ(scratch.Store().ReadValue("", "ServiceHosts"), multi({"127.0.0.1:8081", "http://127.0.0.1:8080/ip"}));
    EXPECT_EQ(scratch.Store().ReadValue("", "ServiceHost"), std::nullopt) << "left as it was";

    // Opened again it lists them; down, then removed back to one: ServiceHost alone.
    test::PumpPending();
    Open();
    EXPECT_EQ(Probe::Services(), (Lines{"127.0.0.1:8081", "http://127.0.0.1:8080/ip"}));
    Probe::ClickList(Button::MoveDown);
    EXPECT_EQ(Probe::Services(), (Lines{"http://127.0.0.1:8080/ip", "127.0.0.1:8081"}));
    EXPECT_EQ(Probe::SelectedService(), 1U);
    Probe::SelectService(0);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "http://127.0.0.1:8080/ip");
    Probe::ClickList(Button::Remove);
    EXPECT_EQ(Probe::Services(), Lines{"127.0.0.1:8081"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));
    Probe::ClickOk();
    ASSERT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(scratch.Store().ReadString("", "ServiceHost", "(none)"), "127.0.0.1:8081");
    EXPECT_EQ(scratch.Store().ReadValue("", "ServiceHosts"), std::nullopt);
    EXPECT_EQ(saves.size(), 2U);

    // No more than the bound.
    test::PumpPending();
    Open();
    while (Probe::ListEnabled(Button::Add)) Probe::ClickList(Button::Add);
    // The loop ends when the Add button is disabled, so the count shows that this happens exactly
    // at the bound. The empty entries it made would not pass OK, hence the Cancel.
    EXPECT_EQ(Probe::Services().size(), kMostServices);
    Probe::ClickCancel();
}

// The selector shows the other family's list: its buttons, its field and
// its pin act on it alone, and its length picks ServiceHost6 or
// ServiceHosts6 as the IPv4 list's picks ServiceHost or ServiceHosts.
TEST_F(SharedSettingsWindowTest, TheIPv6ListIsEditedBesideTheIPv4OneAndStoredByItsLength) {
    using Lines = std::vector<std::string>;
    using Button = ServiceListButton;
    const auto multi = [](const Lines& lines) {
        return settings::RegistryData{settings::RegistryType::MultiString, settings::Latin1LinesToMultiString(lines)};
    };
    // "a:1" as UTF-16 bytes with a terminator, and "b:2" in the next line. Each family starts with
    // one service, and they differ, so a list shown for the wrong family is noticed.
    scratch.Plant("", "ServiceHost", {settings::RegistryType::String, std::string("a\0:\0001\0\0\0", 8)});
    scratch.Plant("", "ServiceHost6", {settings::RegistryType::String, std::string("b\0:\0002\0\0\0", 8)});
    Open();
    EXPECT_EQ(Probe::ShownFamily(), ServiceFamily::IPv4);
    EXPECT_EQ(Probe::Services(), Lines{"a:1"});
    Probe::ShowFamily(ServiceFamily::IPv6);
    EXPECT_EQ(Probe::ShownFamily(), ServiceFamily::IPv6);
    EXPECT_EQ(Probe::Services(), Lines{"b:2"});
    EXPECT_EQ(Probe::ListEnabled(Button::Remove), false);
    Probe::ClickList(Button::Add);
    Probe::SetText(SettingsField::ServiceHost6, "[::1]:8082");
    Probe::ClickList(Button::Add);
    Probe::SetText(SettingsField::ServiceHost6, "http://[::1]:8083/ip");
    Probe::ClickList(Button::MoveUp);
    EXPECT_EQ(Probe::Services(), (Lines{"b:2", "http://[::1]:8083/ip", "[::1]:8082"}));
    EXPECT_EQ(Probe::SelectedService(), 1U);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost6), "http://[::1]:8083/ip");

    // Back to IPv4: its list as it was, its selection, and the IPv6 one kept for the next switch.
    Probe::ShowFamily(ServiceFamily::IPv4);
    EXPECT_EQ(Probe::Services(), Lines{"a:1"});
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "a:1");
    Probe::ShowFamily(ServiceFamily::IPv6);
    // Each family keeps its own selection: the IPv6 list comes back with index 1 selected, not
    // with its first entry.
    EXPECT_EQ(Probe::SelectedService(), 1U);
    Probe::ClickOk();
    ASSERT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(scratch.Store().ReadValue("", "ServiceHosts6"), multi({"b:2", "http://[::1]:8083/ip", "[::1]:8082"}));
    EXPECT_EQ(scratch.Store().ReadString("", "ServiceHost6", "(none)"), "b:2") << "left as it was";
    // The IPv4 list still has one entry, so the IPv6 list's growth must not create ServiceHosts.
    EXPECT_EQ(scratch.Store().ReadValue("", "ServiceHosts"), std::nullopt);
    EXPECT_EQ(scratch.Store().ReadString("", "ServiceHost", "(none)"), "a:1");

    // Opened again it lists them; removed back to one: ServiceHost6 alone.
    test::PumpPending();
    Open();
    // A window that is opened again starts with IPv4, whatever was shown when the last one closed,
    // so the switch is needed here.
    Probe::ShowFamily(ServiceFamily::IPv6);
    EXPECT_EQ(Probe::Services(), (Lines{"b:2", "http://[::1]:8083/ip", "[::1]:8082"}));
    // The first entry is selected, and after a removal the one that moves into its place. Two
    // clicks thus take out b:2 and then 8083, which leaves [::1]:8082.
    Probe::ClickList(Button::Remove);
    Probe::ClickList(Button::Remove);
    EXPECT_EQ(Probe::Services(), Lines{"[::1]:8082"});
    Probe::ClickOk();
    ASSERT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(scratch.Store().ReadString("", "ServiceHost6", "(none)"), "[::1]:8082");
    EXPECT_EQ(scratch.Store().ReadValue("", "ServiceHosts6"), std::nullopt);
    EXPECT_EQ(scratch.Store().ReadString("", "ServiceHost", "(none)"), "a:1");
    EXPECT_EQ(saves.size(), 2U);
}

// A bad IPv6 entry is named by its family and number, with the IPv6 list
// shown and the entry selected, though the IPv4 list was shown at OK.
TEST_F(SharedSettingsWindowTest, ABadIPv6EntryShowsItsListAndIsNamedByFamily) {
    Open();
    // Typing into the IPv6 field must bring up the IPv6 list as well, as the Add that follows is
    // expected to lengthen that list without a call to ShowFamily.
    Probe::SetText(SettingsField::ServiceHost6, "[::1]:8080");
    Probe::ClickList(ServiceListButton::Add);
    Probe::SetText(SettingsField::ServiceHost6, "ftp://[::1]");
    Probe::ShowFamily(ServiceFamily::IPv4);
    Probe::ClickOk();
    EXPECT_TRUE(SettingsWindowOpen());
    EXPECT_EQ(Probe::Problem(SettingsField::ServiceHost6),
              "IPv6 service 2: Not an address service: only http:// and https:// services can be asked.");
    // The problem belongs to one family's label, and the IPv4 field must stay free of it.
    EXPECT_EQ(Probe::Problem(SettingsField::ServiceHost), "");
    EXPECT_EQ(Probe::ShownFamily(), ServiceFamily::IPv6);
    // Index 1 is the "service 2" of the text: the label counts from 1, the selection from 0.
    EXPECT_EQ(Probe::SelectedService(), 1U);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost6), "ftp://[::1]");
    EXPECT_FALSE(scratch.AnythingStored());
    Probe::ClickCancel();
}

// A bad entry is named beside the list by its number, and the field then edits it.
TEST_F(SharedSettingsWindowTest, AnEntryThatIsNoServiceIsNamedAndSelected) {
    Open();
    Probe::SetText(SettingsField::ServiceHost, "127.0.0.1:8080");
    Probe::ClickList(ServiceListButton::Add);
    Probe::SetText(SettingsField::ServiceHost, "ftp://127.0.0.1");
    Probe::ClickList(ServiceListButton::Add);
    // Selects the good entry, so it must be OK that moves the selection to a bad one. The list is
    // now a good service, an ftp one and an empty one.
    Probe::SelectService(0);
    Probe::ClickOk();
    EXPECT_TRUE(SettingsWindowOpen());
    // Each port puts them one after the other in the label beside the list.
    const std::string problem = Probe::Problem(SettingsField::ServiceHost);
    EXPECT_TRUE(problem.starts_with("Service 2: Not an address service: only http:// and https:// services can be "
                                    "asked."))
        << problem;
    EXPECT_TRUE(problem.ends_with("Service 3: Not an address service: it is empty.")) << problem;
    // With two bad entries the first one is selected, index 1, so the user can mend them from the
    // top.
    EXPECT_EQ(Probe::SelectedService(), 1U);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "ftp://127.0.0.1");
    EXPECT_FALSE(scratch.AnythingStored());
    Probe::ClickCancel();
}

TEST_F(SharedSettingsWindowTest, TheNewSwitchesAndTheLocationServiceRoundTrip) {
    constexpr SettingsField kNew[] = {SettingsField::KeepHistory, SettingsField::ServicesMustAgree,
                                      SettingsField::ShowLocation, SettingsField::UseSystemProxy};
    Open();
    for (const SettingsField field : kNew) EXPECT_FALSE(Probe::Checked(field));
    Probe::SetText(SettingsField::LocationService, "ipinfo.io/json");
    Probe::ClickOk();
    EXPECT_TRUE(SettingsWindowOpen());
    EXPECT_EQ(Probe::Problem(SettingsField::LocationService),
              "Not a location service: it must begin with http:// or https://.");
    Probe::SetText(SettingsField::LocationService, "http://127.0.0.1:8080/json");
    for (const SettingsField field : kNew) Probe::SetChecked(field, true);
    Probe::ClickOk();
    ASSERT_FALSE(SettingsWindowOpen());
    const settings::SettingsStore store = scratch.Store();
    for (const char* name : {"KeepHistory", "ServicesMustAgree", "ShowLocation", "UseSystemProxy"}) {
        EXPECT_EQ(store.ReadValue("", name), settings::DwordData(1)) << name;
    }
    EXPECT_EQ(store.ReadString("", "LocationService", ""), "http://127.0.0.1:8080/json");
    // ServiceHost was shown in the window and left alone, so saving the other fields must not
    // store an empty text for it.
    EXPECT_EQ(store.ReadValue("", "ServiceHost"), std::nullopt) << "only what changed is written";

    test::PumpPending();
    Open();
    for (const SettingsField field : kNew) EXPECT_TRUE(Probe::Checked(field));
    EXPECT_EQ(Probe::Text(SettingsField::LocationService), "http://127.0.0.1:8080/json");
    // One of the four goes off: it is stored as zero, and KeepHistory, which was not touched,
    // keeps its 1.
    Probe::SetChecked(SettingsField::ShowLocation, false);
    Probe::ClickOk();
    EXPECT_EQ(scratch.Store().ReadValue("", "ShowLocation"), settings::DwordData(0));
    EXPECT_EQ(scratch.Store().ReadValue("", "KeepHistory"), settings::DwordData(1));
}

// Where the address is comes from the owner, as plain text; none yet, "Not known yet".
TEST_F(SharedSettingsWindowTest, TheLocationNowIsShownAsItsOwnerGivesItInert) {
    Open();
    EXPECT_EQ(Probe::LocationNow(), "Not known yet");
    Probe::ClickCancel();
    test::PumpPending();
    // Markup and a terminal escape, as a service might send them. The hexadecimal escape in the
    // literal ends at the bracket, which is no hexadecimal digit, so it makes one control
    // character.
    locationNow = "DE, Berlin (AS3320 <b>Telekom</b>)\x1b[31m";
    Open();
    // The tags are shown as they are typed, not as bold text, and the control character becomes
    // the four visible characters \x1B.
    EXPECT_EQ(Probe::LocationNow(), "DE, Berlin (AS3320 <b>Telekom</b>)\\x1B[31m");
    Probe::ClickCancel();
    EXPECT_FALSE(scratch.AnythingStored());
}

}  // namespace
}  // namespace tovrin::app
