// The settings window on Qt, offscreen, over a settings file and an autostart
// folder in a temporary XDG_CONFIG_HOME: driven through its real controls as
// a user would, with "Test" and "Trust" against the real nginx of the TLS
// tests; the file's own bytes, the keys, the focus chain and the menus.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/Menus.h"
#include "app/SettingsWindow.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "platform/StartAtLogin.h"
#include "settings/RegistryData.h"
#include "settings/SettingsStore.h"
#include "tests/support/AddressService.h"
#include "tests/support/ProxyEnvironment.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TlsNginxServer.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using Probe = ForTesting::SettingsWindowProbe;
using test::TlsNginxServer;

constexpr const char* kKey = "Software\\tovrin";

std::string PinOf(const std::string& name) {
    std::ifstream in(TlsNginxServer::Certificates() / (name + ".sha256"));
    std::string pin;
    in >> pin;
    return pin;
}

// The settings window's dialog, while one is shown.
QDialog* ShownDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

int ShownDialogs() {
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(window) != nullptr && window->isVisible()) ++shown;
    }
    return shown;
}

class SettingsWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TrustForTlsTests(); }

    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        fs::create_directories(config_ / "tovrin");
        ui::SetFailureReporter([this](const void*, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures.emplace_back(e.what());
            }
        });
    }
    void TearDown() override {
        CloseSettingsWindow();
        test::PumpPending();
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    [[nodiscard]] SettingsLocation Location() const { return {config_ / "tovrin" / "registry.reg", kKey}; }
    [[nodiscard]] settings::SettingsStore Store() const { return settings::SettingsStore(Location().file, kKey); }
    [[nodiscard]] std::optional<std::string> FileBytes() const {
        std::ifstream in(Location().file, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Opens the window over the main window, counting what OK saved.
    void Open() {
        ShowSettingsWindow(form, Location(), SettingsWindowEvents{
                                                 .saved =
                                                     [this](const SettingsFormValues& before,
                                                            const SettingsFormValues& after) {
                                                         saves.push_back({before, after});
                                                     },
                                             });
        ASSERT_TRUE(SettingsWindowOpen());
    }

    test::ScratchFolder config_{"settings-window"};
    test::AddressService service;
    // The main window, never shown: it refreshes nothing here, and without a
    // settings location of its own it writes nothing to the file.
    TForm1 form{[this] { return service.Host(); }};
    std::vector<std::pair<SettingsFormValues, SettingsFormValues>> saves;
    std::vector<std::string> failures;
};

// The fields every port has are in tests/app/SettingsWindowTest.cpp; start
// at login is the system's, here the autostart entry.
TEST_F(SettingsWindowTest, StartAtLoginGoesThroughTheAutostartFolder) {
    Open();
    EXPECT_FALSE(Probe::Checked(SettingsField::StartAtLogin));
    Probe::SetChecked(SettingsField::StartAtLogin, true);
    Probe::ClickOk();
    EXPECT_TRUE(platform::StartsAtLogin());
    EXPECT_TRUE(fs::exists(config_ / "autostart" / "tovrin.desktop"));
    EXPECT_EQ(FileBytes(), std::nullopt) << "no value of the file changed";
    ASSERT_EQ(saves.size(), 1U);
    EXPECT_TRUE(saves[0].second.startAtLogin);

    test::PumpPending();
    Open();
    EXPECT_TRUE(Probe::Checked(SettingsField::StartAtLogin));
    Probe::SetChecked(SettingsField::StartAtLogin, false);
    Probe::ClickOk();
    EXPECT_FALSE(platform::StartsAtLogin());
    EXPECT_EQ(saves.size(), 2U);
}

TEST_F(SettingsWindowTest, TestAndTrustAskTheServiceTypedInAndSaveNothing) {
    const TlsNginxServer nginx;
    const std::string selfSigned = "https://localhost:" + std::to_string(nginx.Port().selfSigned);
    Open();
    Probe::SetText(SettingsField::ServiceHost, selfSigned);
    Probe::ClickTest(SettingsField::ServiceHost);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost),
              "It failed: The address service's certificate is not trusted: it is self-signed.");

    // Asked and refused: the pin field stays as it was.
    const std::string shown = Probe::ClickTrust(SettingsField::ServiceHost, false);
    EXPECT_NE(shown.find("SHA-256: " + PinOf("selfsigned")), std::string::npos) << shown;
    EXPECT_NE(shown.find("Subject: CN=localhost"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Issuer: CN=localhost"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" UTC to "), std::string::npos) << shown;
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), "");

    // Confirmed: the hash goes in the pin field, and the test then passes.
    EXPECT_EQ(Probe::ClickTrust(SettingsField::ServiceHost, true), shown);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), PinOf("selfsigned"));
    Probe::ClickTest(SettingsField::ServiceHost);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: 127.0.0.1");

    // The IPv6 field asks over IPv6, with its own pin field.
    Probe::SetText(SettingsField::ServiceHost6, "https://[::1]:" + std::to_string(nginx.Port().good));
    Probe::ClickTest(SettingsField::ServiceHost6);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6), "The service answered: 127.0.0.1");
    (void)Probe::ClickTrust(SettingsField::ServiceHost6, true);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCert6Sha256), PinOf("localhost"));

    // A plain http service shows no certificate: the button is off.
    Probe::SetText(SettingsField::ServiceHost, "http://" + service.Host());
    EXPECT_EQ(Probe::ClickTrust(SettingsField::ServiceHost, true), "");
    Probe::ClickTest(SettingsField::ServiceHost);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: 10.0.0.1");

    Probe::ClickCancel();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(FileBytes(), std::nullopt);
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(failures.empty()) << failures.front();
}

// One list on the screen at a time: the selector swaps the field, its
// buttons and its pin for the other family's, and the visible Test asks the
// selected entry of the family shown, over that family.
TEST_F(SettingsWindowTest, TheSelectorShowsOneFamilyAndTestAsksItsSelectedEntry) {
    const TlsNginxServer nginx;
    Open();
    QDialog* dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    const auto named = [dialog](const std::string& name) -> QWidget* {
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            if (widget->accessibleName().toStdString() == name) return widget;
        }
        return nullptr;
    };
    const auto shown = [&named, dialog](const std::string& name) {
        QWidget* widget = named(name);
        return widget != nullptr && widget->isVisibleTo(dialog);
    };
    const std::string ipv4[] = {"Address service", "Test Address service", "Address service's pinned certificate"};
    const std::string ipv6[] = {"IPv6 address service", "Test IPv6 address service",
                                "IPv6 address service's pinned certificate"};
    for (const std::string& name : ipv4) EXPECT_TRUE(shown(name)) << name;
    for (const std::string& name : ipv6) EXPECT_FALSE(shown(name)) << name;

    auto* ipv6Button = qobject_cast<QRadioButton*>(named("IPv6 services"));
    ASSERT_NE(ipv6Button, nullptr);
    QTest::mouseClick(ipv6Button, Qt::LeftButton);
    EXPECT_EQ(Probe::ShownFamily(), ServiceFamily::IPv6);
    for (const std::string& name : ipv4) EXPECT_FALSE(shown(name)) << name;
    for (const std::string& name : ipv6) EXPECT_TRUE(shown(name)) << name;

    // Two IPv6 entries: the first on a port nothing listens on, the second the server.
    Probe::SetText(SettingsField::ServiceHost6, "http://[::1]:1/");
    Probe::ClickList(ServiceListButton::Add);
    Probe::SetText(SettingsField::ServiceHost6, "https://[::1]:" + std::to_string(nginx.Port().good));
    auto* test = qobject_cast<QPushButton*>(named("Test IPv6 address service"));
    ASSERT_NE(test, nullptr);
    test->click();
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6), "The service answered: 127.0.0.1");
    Probe::SelectService(0);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6), "") << "another entry's outcome is not shown";
    test->click();
    EXPECT_TRUE(Probe::TestOutcome(SettingsField::ServiceHost6).starts_with("It failed: "))
        << Probe::TestOutcome(SettingsField::ServiceHost6);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "");

    // The IPv4 list was not touched.
    Probe::ShowFamily(ServiceFamily::IPv4);
    EXPECT_EQ(Probe::Services(), std::vector<std::string>{""});
    Probe::ClickCancel();
    EXPECT_EQ(FileBytes(), std::nullopt);
}

TEST_F(SettingsWindowTest, TextFromTheServiceIsShownInertAsPlainText) {
    service.SetBody("<b>bold</b>\x1b[31m\xe2\x80\xae");
    Open();
    Probe::SetText(SettingsField::ServiceHost, service.Host());
    Probe::ClickTest(SettingsField::ServiceHost);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: <b>bold</b>\\x1B[31m\\u202E");
    int shownAsPlainText = 0;
    for (const QLabel* label : ShownDialog()->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("The service answered"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            ++shownAsPlainText;
        }
    }
    EXPECT_EQ(shownAsPlainText, 1);
}

TEST_F(SettingsWindowTest, OpeningAndClosingLeavesTheFileAsItWas) {
    // Values of every kind, in a form the store would not write itself.
    const std::string file =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
        "\"ServiceHost\"=\"  http://127.0.0.1:8080  \"\r\n\"TrayIcon\"=dword:00000001\r\n"
        "\"OnChangeCommand\"=\"\\\"/opt/x y/up\\\" --zone home\"\r\n\"Other\"=hex:01,02\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n\"OkresE.Text\"=\"7\"\r\n";
    std::ofstream(Location().file, std::ios::binary) << file;
    const auto close = {+[] { Probe::ClickCancel(); }, +[] { Probe::ClickOk(); },
                        +[] { QTest::keyClick(ShownDialog(), Qt::Key_Escape); },
                        +[] { ASSERT_NE(ShownDialog(), nullptr); ShownDialog()->close(); }};
    int way = 0;
    for (const auto closeIt : close) {
        SCOPED_TRACE(way++);
        Open();
        EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "  http://127.0.0.1:8080  ");
        EXPECT_TRUE(Probe::Checked(SettingsField::TrayIcon));
        EXPECT_EQ(Probe::Text(SettingsField::OnChangeCommand), "\"/opt/x y/up\" --zone home");
        closeIt();
        EXPECT_FALSE(SettingsWindowOpen());
        test::PumpPending();
        EXPECT_EQ(FileBytes(), file);
    }
    EXPECT_TRUE(saves.empty());
}

// A file with a list of services and the new values, in regedit's own form:
// shown as it is, and OK without a change leaves every byte.
TEST_F(SettingsWindowTest, AListInTheFileIsShownAndLeftAsItWas) {
    const std::string file =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
        "\"ServiceHost\"=\"127.0.0.1:9\"\r\n"
        "\"ServiceHosts\"=hex(7):31,00,32,00,37,00,2e,00,30,00,2e,00,30,00,2e,00,31,00,3a,00,38,00,30,00,38,00,30,00,\\\r\n"
        "  00,00,5b,00,3a,00,3a,00,31,00,5d,00,3a,00,38,00,30,00,00,00,00,00\r\n"
        "\"LocationService\"=\"http://127.0.0.1:8080/json\"\r\n\"KeepHistory\"=dword:00000001\r\n"
        "\"UseSystemProxy\"=dword:00000001\r\n";
    std::ofstream(Location().file, std::ios::binary) << file;
    Open();
    EXPECT_EQ(Probe::Services(), (std::vector<std::string>{"127.0.0.1:8080", "[::1]:80"}));
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "127.0.0.1:8080");
    EXPECT_EQ(Probe::Text(SettingsField::LocationService), "http://127.0.0.1:8080/json");
    EXPECT_TRUE(Probe::Checked(SettingsField::KeepHistory));
    EXPECT_TRUE(Probe::Checked(SettingsField::UseSystemProxy));
    EXPECT_FALSE(Probe::Checked(SettingsField::ShowLocation));
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(FileBytes(), file);
    EXPECT_TRUE(saves.empty());
}

// The line is split as a desktop entry's Exec key: a quote left open is
// named beside the field, with the rule written under it.
// The same of an IPv6 list: shown with the IPv6 services, and OK after
// looking at both families leaves every byte.
TEST_F(SettingsWindowTest, AnIPv6ListInTheFileIsShownAndLeftAsItWas) {
    const std::string file =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
        "\"ServiceHost6\"=\"[::1]:9\"\r\n"
        "\"ServiceHosts6\"=hex(7):5b,00,3a,00,3a,00,31,00,5d,00,3a,00,38,00,30,00,38,00,31,00,00,00,68,00,74,00,\\\r\n"
        "  74,00,70,00,3a,00,2f,00,2f,00,5b,00,3a,00,3a,00,31,00,5d,00,3a,00,38,00,30,00,38,00,32,00,2f,00,69,00,\\\r\n"
        "  70,00,00,00,00,00\r\n";
    std::ofstream(Location().file, std::ios::binary) << file;
    Open();
    EXPECT_EQ(Probe::Services(), std::vector<std::string>{""}) << "the IPv4 list";
    Probe::ShowFamily(ServiceFamily::IPv6);
    EXPECT_EQ(Probe::Services(), (std::vector<std::string>{"[::1]:8081", "http://[::1]:8082/ip"}));
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost6), "[::1]:8081");
    Probe::SelectService(1);
    Probe::ShowFamily(ServiceFamily::IPv4);
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(FileBytes(), file);
    EXPECT_TRUE(saves.empty());
}

TEST_F(SettingsWindowTest, ACommandWithAQuoteLeftOpenIsNamedAndTheQuotingRuleShown) {
    Open();
    Probe::SetText(SettingsField::OnChangeCommand, "\"/opt/x y/up --zone home");
    Probe::ClickOk();
    EXPECT_TRUE(SettingsWindowOpen());
    EXPECT_EQ(Probe::Problem(SettingsField::OnChangeCommand),
              "Not a command: the command line has a double quote that is not closed.");
    EXPECT_EQ(FileBytes(), std::nullopt);
    int notes = 0;
    for (const QLabel* label : ShownDialog()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Quote arguments with \"...\" as in a desktop entry; no shell.")) ++notes;
    }
    EXPECT_EQ(notes, 1);
    Probe::SetText(SettingsField::OnChangeCommand, "\"/opt/x y/up\" --zone home");
    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(Store().ReadString("", "OnChangeCommand", ""), "\"/opt/x y/up\" --zone home");
}

TEST_F(SettingsWindowTest, EscapeCancelsAndEnterIsOk) {
    Open();
    Probe::SetChecked(SettingsField::NotifyOnChange, true);
    QTest::keyClick(ShownDialog(), Qt::Key_Escape);
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(FileBytes(), std::nullopt);

    test::PumpPending();
    Open();
    EXPECT_FALSE(Probe::Checked(SettingsField::NotifyOnChange));
    Probe::SetChecked(SettingsField::NotifyOnChange, true);
    auto* edit = ShownDialog()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(Store().ReadValue("", "NotifyOnChange"), settings::DwordData(1));
    EXPECT_EQ(saves.size(), 1U);
}

TEST_F(SettingsWindowTest, OneWindowAtATimeWithItsControlsNamedInTabOrder) {
    Open();
    Open();
    EXPECT_EQ(ShownDialogs(), 1);
    QDialog* dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), form.Widget());
    EXPECT_FALSE(dialog->isModal());

    // The focus chain from the family selector: every control shown named, in the fields' order.
    const auto chain = [dialog] {
        std::vector<std::string> names;
        QWidget* first = dialog->findChild<QRadioButton*>();
        if (first == nullptr) return names;
        QWidget* widget = first;
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(dialog)) {
                names.push_back(widget->accessibleName().toStdString());
            }
            widget = widget->nextInFocusChain();
        } while (widget != first && names.size() < 40);
        return names;
    };
    const std::vector<std::string> rest{
        "Command on change",
        "Run now: Command on change",
        "Change notices",
        "Tray icon",
        "Failures in the tray",
        "Refresh on network change",
        "IPv6 address",
        "Keep a history of addresses",
        "The first two services must agree",
        "Show where the address is",
        "Start at login",
        "Location service",
        "Use the system's proxy",
        "OK",
        "Cancel",
    };
    const auto services = [&rest](const std::string& field) {
        std::vector<std::string> names{
            "IPv4 services",
            "IPv6 services",
            field,
            "Test " + field,
            "Trust the certificate it shows now: " + field,
            "Address services",
            "Add a service",
            "Remove the selected service",
            "Move the selected service up",
            "Move the selected service down",
            field + "'s pinned certificate",
        };
        names.insert(names.end(), rest.begin(), rest.end());
        return names;
    };
    EXPECT_EQ(chain(), services("Address service"));
    // The other family's field, buttons and pin take the same places.
    Probe::ShowFamily(ServiceFamily::IPv6);
    EXPECT_EQ(chain(), services("IPv6 address service"));
    Probe::ShowFamily(ServiceFamily::IPv4);

    // The main window closing takes it along, saving nothing.
    CloseSettingsWindow();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(ShownDialogs(), 0);
    EXPECT_EQ(FileBytes(), std::nullopt);
}

// "Settings..." in either menu opens the one window; what OK switches on
// acts at once, as the menus' own items would have it.
TEST_F(SettingsWindowTest, TheMenusOpenOneWindowAndWhatItSwitchesActsAtOnce) {
    using ui::ForTesting::TrayProbe;
    using ui::ForTesting::WindowMenuProbe;
    WindowCommands commands(form, Location(), [](const ChangeNoticeText&) {});
    EXPECT_EQ(WindowMenuProbe::ItemText(commands.Menu(), Id(WindowItem::Settings)), "Settings...");
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::Settings));
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::Settings));
    EXPECT_TRUE(SettingsWindowOpen());
    EXPECT_EQ(ShownDialogs(), 1);
    ASSERT_EQ(commands.Extras(), nullptr);

    Probe::SetChecked(SettingsField::TrayIcon, true);
    Probe::SetChecked(SettingsField::NotifyOnChange, true);
    Probe::ClickOk();
    EXPECT_TRUE(failures.empty()) << failures.front();
    ASSERT_NE(commands.Extras(), nullptr);
    EXPECT_TRUE(commands.Extras()->Switches().trayIcon);
    EXPECT_TRUE(commands.Extras()->Switches().notifyOnChange);
    EXPECT_TRUE(commands.Extras()->Tray().Visible());
    EXPECT_TRUE(WindowMenuProbe::ItemChecked(commands.Menu(), Id(WindowItem::TrayIcon)));
    EXPECT_TRUE(TrayProbe::ItemChecked(commands.Extras()->Tray(), Id(TrayItem::ChangeNotices)));
    EXPECT_EQ(Store().ReadValue("", "TrayIcon"), settings::DwordData(1));

    // The tray's item opens the same one window; switched off there, the icon goes.
    test::PumpPending();
    EXPECT_EQ(TrayProbe::ItemText(commands.Extras()->Tray(), Id(TrayItem::Settings)), "Settings...");
    TrayProbe::Click(commands.Extras()->Tray(), Id(TrayItem::Settings));
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::Settings));
    EXPECT_EQ(ShownDialogs(), 1);
    EXPECT_TRUE(Probe::Checked(SettingsField::TrayIcon));
    Probe::SetChecked(SettingsField::TrayIcon, false);
    Probe::ClickOk();
    EXPECT_FALSE(commands.Extras()->Switches().trayIcon);
    EXPECT_FALSE(commands.Extras()->Tray().Visible());
    EXPECT_TRUE(commands.Extras()->Switches().notifyOnChange);
    EXPECT_EQ(saves.size(), 0U) << "the menus' window reports to the commands, not to the test";

    // The switches the window adds are taken as stored flags; the proxy's acts on the window's fetch.
    TrayProbe::Click(commands.Extras()->Tray(), Id(TrayItem::Settings));
    Probe::SetChecked(SettingsField::KeepHistory, true);
    Probe::SetChecked(SettingsField::ShowLocation, true);
    Probe::SetChecked(SettingsField::ServicesMustAgree, true);
    Probe::SetChecked(SettingsField::UseSystemProxy, true);
    Probe::ClickOk();
    EXPECT_TRUE(commands.Extras()->Switches().keepHistory);
    EXPECT_TRUE(commands.Extras()->Switches().showLocation);
    EXPECT_TRUE(commands.Extras()->Switches().servicesMustAgree);
    EXPECT_TRUE(commands.Extras()->Switches().useSystemProxy);
    EXPECT_TRUE(form.UsesSystemProxy());
    EXPECT_TRUE(WindowMenuProbe::ItemChecked(commands.Menu(), Id(WindowItem::SystemProxy)));
}

// Without the extras, the proxy and agreement switches saved in the window act on the window's own fetch.
TEST_F(SettingsWindowTest, TheProxySwitchSavedWithoutTheExtrasActsOnTheWindow) {
    using ui::ForTesting::WindowMenuProbe;
    WindowCommands commands(form, Location(), [](const ChangeNoticeText&) {});
    WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::Settings));
    Probe::SetChecked(SettingsField::UseSystemProxy, true);
    Probe::SetChecked(SettingsField::ServicesMustAgree, true);
    Probe::ClickOk();
    EXPECT_EQ(commands.Extras(), nullptr);
    EXPECT_TRUE(form.UsesSystemProxy());
    EXPECT_TRUE(form.ServicesMustAgree());
    EXPECT_TRUE(WindowMenuProbe::ItemChecked(commands.Menu(), Id(WindowItem::SystemProxy)));
}

// The proxy the environment names for the first service, whether or not the switch is on.
TEST_F(SettingsWindowTest, TheProxyInUseFollowsTheFirstServiceAndTheEnvironment) {
    const test::ProxyEnvironment environment{{"http_proxy", "http://127.0.0.1:3128"},
                                             {"https_proxy", "127.0.0.2:3129"},
                                             {"no_proxy", "localhost"}};
    const struct {
        const char* first;
        std::string line;
    } cases[] = {
        {"http://127.0.0.1:8080/ip", "from the environment: http://127.0.0.1:3128"},
        {"https://127.0.0.1:8443/ip", "from the environment: http://127.0.0.2:3129"},
        {"http://localhost:8080/ip", "none"},
        {"ftp://127.0.0.1", "not known: the first service is not an address service"},
        {"", "not known: no service is typed in"},
    };
    Open();
    EXPECT_FALSE(Probe::Checked(SettingsField::UseSystemProxy));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Probe::SetText(SettingsField::ServiceHost, c.first);
        EXPECT_EQ(Probe::ProxyInUse(), c.line);
    }
    // Only the first entry counts: a second one changes nothing, moved up it does.
    Probe::SetText(SettingsField::ServiceHost, "http://127.0.0.1:8080/ip");
    Probe::ClickList(ServiceListButton::Add);
    Probe::SetText(SettingsField::ServiceHost, "http://localhost:8080/ip");
    EXPECT_EQ(Probe::ProxyInUse(), "from the environment: http://127.0.0.1:3128");
    Probe::ClickList(ServiceListButton::MoveUp);
    EXPECT_EQ(Probe::ProxyInUse(), "none");
    Probe::ClickCancel();
    EXPECT_EQ(FileBytes(), std::nullopt);
}

// While the list's one entry is empty, the line is the built-in service's, as the commands are told it.
TEST_F(SettingsWindowTest, TheProxyInUseOfTheBuiltInService) {
    using ui::ForTesting::WindowMenuProbe;
    const test::ProxyEnvironment environment{{"http_proxy", "127.0.0.1:3128"}, {"no_proxy", "localhost"}};
    for (const auto& [builtIn, line] : {std::pair{"127.0.0.1:8080", "from the environment: http://127.0.0.1:3128"},
                                        std::pair{"localhost:8080", "none"}}) {
        SCOPED_TRACE(builtIn);
        WindowCommands commands(form, Location(), [](const ChangeNoticeText&) {}, nullptr, nullptr, builtIn);
        WindowMenuProbe::Click(commands.Menu(), Id(WindowItem::Settings));
        EXPECT_EQ(Probe::Services(), std::vector<std::string>{""});
        EXPECT_EQ(Probe::ProxyInUse(), line);
        Probe::ClickCancel();
        test::PumpPending();
    }
}

// The empty location service shows the default it stands for, greyed; the
// group boxes hold the window's parts.
TEST_F(SettingsWindowTest, TheLocationServiceShowsItsDefaultAndThePartsAreGrouped) {
    Open();
    QLineEdit* location = nullptr;
    for (QLineEdit* edit : ShownDialog()->findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == QStringLiteral("Location service")) location = edit;
    }
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->placeholderText(), QStringLiteral("https://ipinfo.io/json"));
    EXPECT_EQ(location->text(), QString());
    std::vector<std::string> groups;
    for (const QGroupBox* group : ShownDialog()->findChildren<QGroupBox*>()) groups.push_back(group->title().toStdString());
    EXPECT_EQ(groups, (std::vector<std::string>{"Services", "On change", "Switches", "Location", "Proxy"}));
    Probe::ClickCancel();
}

}  // namespace
}  // namespace tovrin::app
