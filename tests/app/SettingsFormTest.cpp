// The settings window's values apart from any window: read from the store,
// checked, and written back only where they changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SettingsForm.h"
#include "settings/RegistryData.h"
#include "settings/SettingsStore.h"
#include "tests/support/ScratchStore.h"

namespace tovrin::app {
namespace {

class SettingsFormTest : public ::testing::Test {
protected:
    [[nodiscard]] SettingsLocation Location() const { return {scratch.File(), scratch.ApplicationKey()}; }
    [[nodiscard]] std::string Text(const char* name) const { return scratch.Store().ReadString("", name, "(none)"); }
    [[nodiscard]] std::optional<settings::RegistryData> Value(const char* name) const {
        return scratch.Store().ReadValue("", name);
    }

    test::ScratchStore scratch;
};

TEST_F(SettingsFormTest, EveryFieldRoundTripsWithTheStore) {
    const SettingsFormValues empty = ReadSettingsForm(Location());
    SettingsFormValues typed = empty;
    typed.serviceHost = "https://ip.example.net/ip";
    typed.serviceCertSha256 = std::string(64, 'a');
    typed.serviceHost6 = "[2001:db8::1]:8080";
    typed.serviceCert6Sha256 = std::string(64, 'B');
    typed.onChangeCommand = "\"/opt/x y/up\" --zone home";
    typed.notifyOnChange = true;
    typed.trayIcon = true;
    typed.failuresInTray = true;
    typed.refreshOnNetworkChange = true;
    typed.showIPv6 = true;
    ASSERT_TRUE(CheckSettingsForm(typed).empty());
    WriteChangedSettings(Location(), empty, typed);
    EXPECT_EQ(ReadSettingsForm(Location()), typed);
    EXPECT_EQ(Value("TrayIcon"), settings::DwordData(1));
    EXPECT_EQ(Text("ServiceHost"), "https://ip.example.net/ip");
    EXPECT_EQ(Text("OnChangeCommand"), "\"/opt/x y/up\" --zone home");

    // Each back off, one at a time, and only it written.
    SettingsFormValues off = typed;
    off.trayIcon = false;
    off.serviceHost.clear();
    off.onChangeCommand.clear();
    WriteChangedSettings(Location(), typed, off);
    EXPECT_EQ(ReadSettingsForm(Location()), off);
    EXPECT_EQ(Value("TrayIcon"), settings::DwordData(0));
    EXPECT_EQ(Text("ServiceHost"), "");
    EXPECT_EQ(Text("OnChangeCommand"), "");
}

TEST_F(SettingsFormTest, NothingChangedWritesNothing) {
    const SettingsFormValues values = ReadSettingsForm(Location());
    WriteChangedSettings(Location(), values, values);
    EXPECT_FALSE(scratch.AnythingStored());
}

TEST_F(SettingsFormTest, ValuesOfTheWrongTypeReadAsEmptyOrOff) {
    scratch.Plant("", "ServiceHost", settings::DwordData(7));
    scratch.Plant("", "TrayIcon", settings::DwordData(2));
    const SettingsFormValues values = ReadSettingsForm(Location());
    EXPECT_EQ(values.serviceHost, "");
    EXPECT_FALSE(values.trayIcon);
}

TEST_F(SettingsFormTest, AValueThatCannotBeUsedIsNamedBesideItsField) {
    struct Case {
        const char* what;
        SettingsFormValues values;
        std::vector<SettingsProblem> problems;
    };
    const std::string goodPin(64, 'c');
    const std::string pinProblem =
        " is not a SHA-256 hash: it must be 64 hexadecimal digits, with or without colons";
    const Case cases[] = {
        {"all empty", {}, {}},
        {"good values", {.serviceHost = " http://ip.example.net:8080/ ", .serviceCertSha256 = goodPin}, {}},
        {"blanks only count as empty", {.serviceHost = "   ", .serviceCertSha256 = "  ", .onChangeCommand = " \t"}, {}},
        {"a command with quoted blanks", {.onChangeCommand = "\"/opt/x y/up\" --zone \"\""}, {}},
        {"a command whose program is an empty argument",
         {.onChangeCommand = " \"\" 1.2.3.4"},
         {{SettingsField::OnChangeCommand, "Not a command: the command line names no program."}}},
        {"a scheme not spoken",
         {.serviceHost = "ftp://ip.example.net"},
         {{SettingsField::ServiceHost, "Not an address service: only http:// and https:// services can be asked."}}},
        {"a port out of range",
         {.serviceHost6 = "[::1]:70000"},
         {{SettingsField::ServiceHost6, "Not an address service: the port must be a number from 1 to 65535."}}},
        {"pins too short and not hex",
         {.serviceCertSha256 = "abc", .serviceCert6Sha256 = std::string(64, 'g')},
         {{SettingsField::ServiceCertSha256, "ServiceCertSha256" + pinProblem},
          {SettingsField::ServiceCert6Sha256, "ServiceCert6Sha256" + pinProblem}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckSettingsForm(c.values), c.problems);
    }
}

}  // namespace
}  // namespace tovrin::app
