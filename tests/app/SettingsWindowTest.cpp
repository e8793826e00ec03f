// The settings window on every port, driven through its real controls over
// a store of the test's own (ScratchStore.h): each field round-trips, an
// unusable value is named beside its field and saves nothing, closing it
// without a change writes nothing, and "Test" asks the service typed in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/SettingsWindow.h"
#include "app/fMain.h"
#include "settings/RegistryData.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScratchStore.h"
#include "tests/support/ScriptedServer.h"
#include "ui/UiTestSeam.h"

namespace tovrin::app {
namespace {

using Probe = ForTesting::SettingsWindowProbe;

constexpr SettingsField kSwitchesKept[] = {SettingsField::NotifyOnChange, SettingsField::TrayIcon,
                                           SettingsField::FailuresInTray, SettingsField::RefreshOnNetworkChange,
                                           SettingsField::ShowIPv6};

class SharedSettingsWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        CloseSettingsWindow();
        test::PumpPending();
        ui::ForTesting::ClearMainForm();
    }

    [[nodiscard]] SettingsLocation Location() const { return {scratch.File(), scratch.ApplicationKey()}; }

    void Open() {
        ShowSettingsWindow(form, Location(),
                           SettingsWindowEvents{.saved = [this](const SettingsFormValues& before,
                                                                const SettingsFormValues& after) {
                               saves.emplace_back(before, after);
                           }});
        ASSERT_TRUE(SettingsWindowOpen());
    }

    test::ScratchStore scratch;
    test::AddressService service;
    // The owner, never shown: it refreshes nothing and stores nothing here.
    TForm1 form{[this] { return service.Host(); }};
    std::vector<std::pair<SettingsFormValues, SettingsFormValues>> saves;
};

TEST_F(SharedSettingsWindowTest, EveryFieldRoundTripsWithTheStore) {
    const std::string pin(64, 'a');
    const std::string pin6 = std::string(32, 'B') + std::string(32, '0');
    Open();
    const SettingsFormValues before = ReadSettingsForm(Location());
    Probe::SetText(SettingsField::ServiceHost, "https://127.0.0.1:8443/ip");
    Probe::SetText(SettingsField::ServiceCertSha256, pin);
    Probe::SetText(SettingsField::ServiceHost6, "[::1]:8080");
    Probe::SetText(SettingsField::ServiceCert6Sha256, pin6);
    for (const SettingsField field : kSwitchesKept) Probe::SetChecked(field, true);
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());

    const settings::SettingsStore store = scratch.Store();
    EXPECT_EQ(store.ReadString("", "ServiceHost", ""), "https://127.0.0.1:8443/ip");
    EXPECT_EQ(store.ReadString("", "ServiceCertSha256", ""), pin);
    EXPECT_EQ(store.ReadString("", "ServiceHost6", ""), "[::1]:8080");
    EXPECT_EQ(store.ReadString("", "ServiceCert6Sha256", ""), pin6);
    for (const char* name : {"NotifyOnChange", "TrayIcon", "FailuresInTray", "RefreshOnNetworkChange", "ShowIPv6"}) {
        EXPECT_EQ(store.ReadValue("", name), settings::DwordData(1)) << name;
    }
    ASSERT_EQ(saves.size(), 1U);
    EXPECT_EQ(saves[0].first, before);
    EXPECT_EQ(saves[0].second, ReadSettingsForm(Location()));

    // Opened again, it shows what was saved; each back to empty or off.
    test::PumpPending();
    Open();
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "https://127.0.0.1:8443/ip");
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), pin);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost6), "[::1]:8080");
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCert6Sha256), pin6);
    for (const SettingsField field : kSwitchesKept) EXPECT_TRUE(Probe::Checked(field));
    for (const SettingsField field : {SettingsField::ServiceHost, SettingsField::ServiceCertSha256,
                                      SettingsField::ServiceHost6, SettingsField::ServiceCert6Sha256}) {
        Probe::SetText(field, "");
    }
    for (const SettingsField field : kSwitchesKept) Probe::SetChecked(field, false);
    Probe::ClickOk();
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
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Probe::SetText(c.field, c.text);
        Probe::SetChecked(SettingsField::TrayIcon, true);
        Probe::ClickOk();
        EXPECT_TRUE(SettingsWindowOpen());
        EXPECT_EQ(Probe::Problem(c.field), c.problem);
        EXPECT_FALSE(scratch.AnythingStored());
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
    Probe::ClickCancel();
    EXPECT_FALSE(SettingsWindowOpen());
    test::PumpPending();
    Open();
    EXPECT_FALSE(Probe::Checked(SettingsField::NotifyOnChange));
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "");
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_FALSE(scratch.AnythingStored());
    EXPECT_TRUE(saves.empty());
}

TEST_F(SharedSettingsWindowTest, TestShowsTheReplyOrWhatFailed) {
    const std::uint16_t refusing = [] {
        const test::ScriptedServer gone([](test::ServerConnection&) {});
        return gone.Port();
    }();
    Open();
    Probe::SetText(SettingsField::ServiceHost, "  http://" + service.Host() + "/ip  ");
    Probe::ClickTest(SettingsField::ServiceHost);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: 10.0.0.1");
    // A plain service shows no certificate: nothing is asked.
    EXPECT_EQ(Probe::ClickTrust(SettingsField::ServiceHost, true), "");
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), "");

    Probe::SetText(SettingsField::ServiceHost, "127.0.0.1:" + std::to_string(refusing));
    Probe::ClickTest(SettingsField::ServiceHost);
    // The box's text, its line break as the port shows one.
    const std::string refused = Probe::TestOutcome(SettingsField::ServiceHost);
    EXPECT_EQ(refused.rfind("It failed: Socket Error # 10061", 0), 0U) << refused;
    EXPECT_TRUE(refused.ends_with("Connection refused.")) << refused;
    Probe::SetText(SettingsField::ServiceHost6, "ftp://x");
    Probe::ClickTest(SettingsField::ServiceHost6);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6),
              "It failed: ServiceHost6: \"ftp://x\" is not an address service: only http:// and https:// services "
              "can be asked.");
    Probe::ClickCancel();
    EXPECT_FALSE(scratch.AnythingStored());
}

}  // namespace
}  // namespace tovrin::app
