// The settings window on Windows under Wine: the real dialog from the
// program's resources over a main window, driven through its controls, with
// the values in a key of the test's own in the prefix's registry.
#include "app/SettingsWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/SettingsForm.h"
#include "app/win32/SettingsDialogIds.h"
#include "platform/StartAtLogin.h"
#include "tests/support/NativeWidgets.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/win32/AccessibleText.h"
#include "tests/support/PumpUntil.h"
#include "ui/Form.h"

namespace tovrin::app {
namespace {

using test::AccessibleName;

using Probe = ForTesting::SettingsWindowProbe;

// Each byte becomes one wchar_t with no decoding, which is right for ASCII alone. The key names
// and values the tests pass through here must therefore stay ASCII.
std::wstring Wide(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// Every value below a key, subkeys included, as the registry holds it.
using KeyContents = std::map<std::wstring, std::pair<DWORD, std::string>>;

// Adds the key's values to the map, then calls itself for each subkey with a longer prefix, so
// nested names come out as paths. A subkey TForm1 holding Period gives two entries, "TForm1\" and
// "TForm1\Period". A key that cannot be opened adds nothing, so a missing key reads as an empty
// map.
void ReadContents(HKEY parent, const std::wstring& path, const std::wstring& prefix, KeyContents& contents) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        // The call overwrites both lengths with what it found, so they have to start at the full
        // buffer size for each value. A name has to stay under 256 characters and its data within
        // 4096 bytes, as a failed call of whatever kind ends the loop.
        DWORD nameLength = 256;
        DWORD type = 0;
        BYTE data[4096] = {};
        DWORD size = sizeof data;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        // The data is kept as raw bytes with its type, a string's terminator included. A value
        // rewritten with another type or another ending therefore compares as different, even if
        // it would read the same.
        contents[prefix + name] = {type, std::string(reinterpret_cast<const char*>(data), size)};
    }
    std::vector<std::wstring> subkeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name);
    }
    for (const std::wstring& subkey : subkeys) {
        // The subkey gets an entry of its own, marked by the trailing backslash, so that one
        // holding no values still shows up in a comparison.
        contents[prefix + subkey + L"\\"] = {REG_NONE, {}};
        ReadContents(key, subkey, prefix + subkey + L"\\", contents);
    }
    RegCloseKey(key);
}

// The four bytes as they lie in memory, which is how the registry hands back a REG_DWORD on this
// platform.
std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }
// The bytes of a REG_SZ, with its terminator counted: "1" gives four bytes and "" gives two. The
// two bytes of the empty string also serve as the end mark of a REG_MULTI_SZ.
std::string Utf16Z(std::string_view ascii) {
    const std::wstring wide = Wide(ascii) + L'\0';
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

// 64 hexadecimal digits without separators, the plain form of a pin.
constexpr const char* kPin = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// The other accepted form: 32 pairs of digits joined by 31 colons, 95 characters. It is in upper
// case and is expected back exactly as typed, so a pin that was normalised on its way to the
// registry would show.
constexpr const char* kColonPin =
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";

// Gives each test a shown main window, a registry key of its own and a record of the saves. A test
// may plant values first, then calls Open, works the dialog through the probe or through real
// messages, and compares the key's contents. The dialog's callback points into the fixture, so the
// dialog has to be gone before the fixture is.
class SettingsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs going on at the same time apart, and the test's name keeps the
        // tests of one run apart. Removing the key straight afterwards clears what an earlier
        // process with the same id may have left, since many tests start from the key being
        // absent.
        key_ = "Software\\tovrin-test-" + std::to_string(GetCurrentProcessId()) + "-" + test->name();
        Remove();
        // Starting at login is not kept under the test's key, so a test that changes it changes it
        // for the whole prefix. What stood before is noted here for TearDown to put back.
        startsAtLogin_ = platform::StartsAtLogin();
        form_.SetCaption("Tovrin");
        form_.SetPosition(200, 150);
        form_.SetClientSize(181, 23);
        form_.Show();
        test::PumpPending();
    }
    void TearDown() override {
        // The window closes first, so that it is no longer there when the key is removed. This
        // also covers a test that stopped at a failed assertion with the window still open.
        CloseSettingsWindow();
        test::PumpPending();
        if (platform::StartsAtLogin() != startsAtLogin_) platform::SetStartAtLogin(startsAtLogin_);
        Remove();
    }

    [[nodiscard]] SettingsLocation Location() const { return {"", key_}; }

    // Shows the dialog over the main window and lets the waiting messages run, so that focus and
    // visibility are settled when it returns. Called with the dialog already open, it goes the
    // same way and is expected to bring that one forward. Each save adds one pair to saves_, the
    // values before and after.
    void Open() {
        ShowSettingsWindow(form_, Location(),
                           {.saved = [this](const SettingsFormValues& before, const SettingsFormValues& after) {
                               saves_.emplace_back(before, after);
                           }});
        test::PumpPending();
    }

    // The settings dialogs owned by the main window.
    [[nodiscard]] std::vector<HWND> Dialogs() const {
        // A lambda that captures anything cannot be passed as a Windows callback, so the owner to
        // look for and the list to fill travel through the LPARAM as a pointer to this struct. The
        // enumeration ends before the call returns, so a local is enough.
        struct Search {
            HWND owner;
            std::vector<HWND> found;
        } search{form_.Widget(), {}};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM state) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(state);
                char name[16] = {};
                GetClassNameA(window, name, sizeof name);
                // "#32770" is the window class Windows gives its dialogs. The owner tells this
                // dialog from others on the thread, and a hidden one does not count as open.
                if (std::string_view(name) == "#32770" && GetWindow(window, GW_OWNER) == s.owner &&
                    IsWindowVisible(window)) {
                    s.found.push_back(window);
                }
                // Going on after a match lets a second dialog be found too, which is what the test
                // of opening twice has to rule out.
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Null stands both for no dialog and for more than one, so a check that it is not null also
    // fails when a second dialog has appeared.
    [[nodiscard]] HWND Dialog() const {
        const std::vector<HWND> dialogs = Dialogs();
        return dialogs.size() == 1 ? dialogs.front() : nullptr;
    }
    // The control is looked up afresh at each call, because closing destroys the dialog and the
    // next Open brings new handles.
    [[nodiscard]] HWND Control(int id) const { return GetDlgItem(Dialog(), id); }

    [[nodiscard]] KeyContents Contents() const {
        KeyContents contents;
        ReadContents(HKEY_CURRENT_USER, Wide(key_), L"", contents);
        return contents;
    }
    // Says more than empty contents would: a key that was created but holds nothing still counts
    // as existing. Tests use it to show that the window did not even create the key.
    [[nodiscard]] bool KeyExists() const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key_).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // Writes one value directly, past the window, creating the key and the section below it where
    // needed. The bytes go in as given, so a string must bring its own terminator. A failed
    // assertion here leaves this helper but not the test that called it.
    void Plant(std::string_view section, std::string_view name, DWORD type, const std::string& bytes) const {
        const std::string path = section.empty() ? key_ : key_ + "\\" + std::string(section);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // A key as the keyboard gives it to the focused control, through the loop.
    static void Press(WPARAM key) {
        // The keys are posted, not sent, because a dialog's handling of Escape and Enter happens
        // in the message loop, before the control sees the key. Both messages are queued before
        // the loop runs, so both go to the control that had the focus at the start. The last
        // argument of the second marks a key that was down and is now released.
        PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageA(GetFocus(), WM_KEYUP, key, 0xC0000001);
        test::PumpPending();
    }

    std::string key_;
    bool startsAtLogin_ = false;
    ui::TForm form_;
    // One entry for each call of the saved callback, in order: the values when the window opened
    // and the values stored. It stays empty when closing wrote nothing.
    std::vector<std::pair<SettingsFormValues, SettingsFormValues>> saves_;

private:
    // Deletes the key with everything below it. The result is ignored because the key is often not
    // there, as after a test that saved nothing.
    void Remove() const { RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key_).c_str()); }
};

// The tests loop over these two lists, so a field is covered by those loops once it is listed
// here. The comparisons that pick an expected value or a control per field end in a fallback for
// ServiceCert6Sha256, so a new text field needs a branch of its own there.
const std::vector<SettingsField> kTextFields{SettingsField::ServiceHost, SettingsField::ServiceCertSha256,
                                             SettingsField::ServiceHost6, SettingsField::ServiceCert6Sha256,
                                             SettingsField::OnChangeCommand};
// Not every switch of the dialog is here: those for the history or the location, for example,
// appear in the tab order and the caption tests but are not touched by the loops over this list.
const std::vector<SettingsField> kSwitchFields{SettingsField::NotifyOnChange, SettingsField::TrayIcon,
                                               SettingsField::FailuresInTray, SettingsField::RefreshOnNetworkChange,
                                               SettingsField::ShowIPv6, SettingsField::StartAtLogin};

// What is typed and ticked is what the registry then holds, as the program
// reads it (strings and dwords), and what the window shows when it opens again.
TEST_F(SettingsWindowTest, EveryFieldRoundTripsWithTheRegistry) {
    Open();
    ASSERT_TRUE(SettingsWindowOpen());
    ASSERT_NE(Dialog(), nullptr);
    for (const SettingsField field : kTextFields) EXPECT_EQ(Probe::Text(field), "");
    for (const SettingsField field : kSwitchFields) {
        // With no key yet, each switch starts off except the one for starting at login, which
        // shows the state of the system and not a stored value.
        EXPECT_EQ(Probe::Checked(field), field == SettingsField::StartAtLogin && startsAtLogin_);
    }

    SettingsFormValues typed;
    typed.serviceHost = "https://127.0.0.1:8443/ip";
    typed.serviceCertSha256 = kPin;
    typed.serviceHost6 = "http://[::1]:8080/";
    typed.serviceCert6Sha256 = kColonPin;
    typed.onChangeCommand = "\"C:\\Tools\\ddns-update.exe\" --zone home";
    typed.notifyOnChange = typed.trayIcon = typed.failuresInTray = typed.refreshOnNetworkChange = typed.showIPv6 =
        true;
    // The opposite of what the system has now, so that saving must change it whichever way it
    // stood. If it was off, the test turns it on.
    typed.startAtLogin = !startsAtLogin_;
    Probe::SetText(SettingsField::ServiceHost, typed.serviceHost);
    Probe::SetText(SettingsField::ServiceCertSha256, typed.serviceCertSha256);
    Probe::SetText(SettingsField::ServiceHost6, typed.serviceHost6);
    Probe::SetText(SettingsField::ServiceCert6Sha256, typed.serviceCert6Sha256);
    Probe::SetText(SettingsField::OnChangeCommand, typed.onChangeCommand);
    // Ticks each switch, except that the one for starting at login takes its typed value, which
    // may be off.
    for (const SettingsField field : kSwitchFields) Probe::SetChecked(field, field != SettingsField::StartAtLogin || typed.startAtLogin);
    Probe::ClickOk();
    test::PumpPending();

    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(Dialog(), nullptr);
    ASSERT_EQ(saves_.size(), 1U);
    EXPECT_EQ(saves_[0].first, SettingsFormValues{.startAtLogin = startsAtLogin_});
    EXPECT_EQ(saves_[0].second, typed);
    EXPECT_EQ(ReadSettingsForm(Location()), typed);
    const KeyContents contents = Contents();
    // The whole map is compared, so a value too many fails as surely as one missing. There is no
    // entry for starting at login: that is asked of the platform after the comparison.
    const KeyContents expected{
        {L"ServiceHost", {REG_SZ, Utf16Z(typed.serviceHost)}},
        {L"ServiceCertSha256", {REG_SZ, Utf16Z(typed.serviceCertSha256)}},
        {L"ServiceHost6", {REG_SZ, Utf16Z(typed.serviceHost6)}},
        {L"ServiceCert6Sha256", {REG_SZ, Utf16Z(typed.serviceCert6Sha256)}},
        {L"OnChangeCommand", {REG_SZ, Utf16Z(typed.onChangeCommand)}},
        {L"NotifyOnChange", {REG_DWORD, Dword(1)}},
        {L"TrayIcon", {REG_DWORD, Dword(1)}},
        {L"FailuresInTray", {REG_DWORD, Dword(1)}},
        {L"RefreshOnNetworkChange", {REG_DWORD, Dword(1)}},
        {L"ShowIPv6", {REG_DWORD, Dword(1)}},
    };
    EXPECT_EQ(contents, expected);
    EXPECT_EQ(platform::StartsAtLogin(), typed.startAtLogin);

    // Open again: it shows what is stored; everything off and empty goes back.
    Open();
    for (const SettingsField field : kTextFields) {
        SettingsFormValues shown = typed;
        EXPECT_EQ(Probe::Text(field), field == SettingsField::ServiceHost           ? shown.serviceHost
                                      : field == SettingsField::ServiceCertSha256 ? shown.serviceCertSha256
                                      : field == SettingsField::ServiceHost6      ? shown.serviceHost6
                                      : field == SettingsField::OnChangeCommand   ? shown.onChangeCommand
                                                                                  : shown.serviceCert6Sha256);
        Probe::SetText(field, "");
    }
    for (const SettingsField field : kSwitchFields) {
        EXPECT_EQ(Probe::Checked(field), field != SettingsField::StartAtLogin || typed.startAtLogin);
        // Turns everything off, but sets starting at login back to what the test found, so the
        // second save also undoes the first one's change to the system.
        Probe::SetChecked(field, field == SettingsField::StartAtLogin && startsAtLogin_);
    }
    Probe::ClickOk();
    test::PumpPending();
    EXPECT_FALSE(SettingsWindowOpen());
    ASSERT_EQ(saves_.size(), 2U);
    EXPECT_EQ(saves_[1].first, typed);
    EXPECT_EQ(ReadSettingsForm(Location()), SettingsFormValues{.startAtLogin = startsAtLogin_});
    // A setting turned off is stored as 0 and an emptied one as an empty string; the values are
    // not deleted. That differs from a setting never touched, which gets no value at all.
    EXPECT_EQ(Contents().at(L"TrayIcon"), std::make_pair(DWORD{REG_DWORD}, Dword(0)));
    EXPECT_EQ(Contents().at(L"ServiceHost"), std::make_pair(DWORD{REG_SZ}, Utf16Z("")));
}

// A value that cannot be used is named beside its field, the window stays
// open, and nothing at all is written; once mended, OK closes it.
TEST_F(SettingsWindowTest, AnUnusableValueIsNamedBesideItsFieldAndNothingIsSaved) {
    const std::string notAService = "Not an address service: ";
    const std::string notAHash = " is not a SHA-256 hash: it must be 64 hexadecimal digits, with or without colons";
    // Each row breaks one rule. Port 0 lies just below the allowed range. The pin with "00" added
    // has 66 valid digits and is merely too long, while 64 times 'g' has the right length but no
    // hexadecimal digit. The command in the list has an empty pair of quotes where its program
    // should be.
    const struct Case {
        SettingsField field;
        std::string typed;
        std::string problem;
    } cases[] = {
        {SettingsField::ServiceHost, "ftp://host", notAService + "only http:// and https:// services can be asked."},
        {SettingsField::ServiceHost, "http://", notAService + "it names no host."},
        {SettingsField::ServiceHost, "host:0", notAService + "the port must be a number from 1 to 65535."},
        {SettingsField::ServiceHost, "user:secret@host", notAService + "a user name or password has no place in it."},
        {SettingsField::ServiceHost, "http://host/a b",
         notAService + "the page's path may not hold blanks or control characters."},
        {SettingsField::ServiceHost6, "[::1", notAService + "the address in [ ] has no closing ]."},
        {SettingsField::ServiceHost6, "[::1]x", notAService + "only a port may follow the address in [ ]."},
        {SettingsField::ServiceHost6, "ho st", notAService + "a host name holds only letters, digits, '-', '_' and '.'."},
        {SettingsField::ServiceCertSha256, "abc", "ServiceCertSha256" + notAHash},
        {SettingsField::ServiceCertSha256, std::string(kPin) + "00", "ServiceCertSha256" + notAHash},
        {SettingsField::ServiceCert6Sha256, std::string(64, 'g'), "ServiceCert6Sha256" + notAHash},
        {SettingsField::OnChangeCommand, " \"\" --zone home", "Not a command: the command line names no program."},
        {SettingsField::ServiceHost, "http://host/a\nb",
         notAService + "the page's path may not hold blanks or control characters."},
    };
    // Each turn opens a new window and ends with the key still absent, so that the check for a
    // missing key means the same thing in the next turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Open();
        Probe::SetText(c.field, c.typed);
        Probe::ClickOk();
        test::PumpPending();
        ASSERT_TRUE(SettingsWindowOpen());
        for (const SettingsField field : kTextFields) {
            EXPECT_EQ(Probe::Problem(field), field == c.field ? c.problem : "");
        }
        for (const SettingsField field : kSwitchFields) EXPECT_EQ(Probe::Problem(field), "");
        EXPECT_EQ(GetFocus(), Control(c.field == SettingsField::ServiceHost          ? IDC_SERVICE_HOST
                                      : c.field == SettingsField::ServiceHost6       ? IDC_SERVICE_HOST6
                                      : c.field == SettingsField::ServiceCertSha256 ? IDC_SERVICE_CERT
                                      : c.field == SettingsField::OnChangeCommand   ? IDC_ON_CHANGE_COMMAND
                                                                                     : IDC_SERVICE_CERT6))
            << "the field with the problem takes the focus";
        EXPECT_FALSE(KeyExists());
        EXPECT_TRUE(saves_.empty());

        // Empty is what the field held when the window opened, so nothing differs any more: OK
        // closes the window and writes nothing, not even the key.
        Probe::SetText(c.field, "");
        Probe::ClickOk();
        test::PumpPending();
        EXPECT_FALSE(SettingsWindowOpen());
        EXPECT_FALSE(KeyExists()) << "nothing changed in the end";
    }

    // Every problem at once, each beside its own field.
    Open();
    // One wrong value in each family's fields, together with a valid change to a switch. The
    // switch must not be stored on its own while the others are refused.
    Probe::SetText(SettingsField::ServiceHost, "ftp://host");
    Probe::SetText(SettingsField::ServiceCert6Sha256, "xyz");
    Probe::SetChecked(SettingsField::TrayIcon, true);
    Probe::ClickOk();
    test::PumpPending();
    EXPECT_EQ(Probe::Problem(SettingsField::ServiceHost), notAService + "only http:// and https:// services can be asked.");
    EXPECT_EQ(Probe::Problem(SettingsField::ServiceCertSha256), "");
    EXPECT_EQ(Probe::Problem(SettingsField::ServiceHost6), "");
    EXPECT_EQ(Probe::Problem(SettingsField::ServiceCert6Sha256), "ServiceCert6Sha256" + notAHash);
    EXPECT_FALSE(KeyExists()) << "not even the switch";
    // The field keeps its caption's name (on Windows the problem is its description).
    EXPECT_EQ(AccessibleName(Control(IDC_SERVICE_HOST)), L"Address service:");
    // Mended, the problems go and the rest is saved.
    Probe::SetText(SettingsField::ServiceHost, "http://127.0.0.1:8080/ip");
    Probe::SetText(SettingsField::ServiceCert6Sha256, "");
    Probe::ClickOk();
    test::PumpPending();
    EXPECT_FALSE(SettingsWindowOpen());
    // The key holds the two values that differ from what was there at opening. The IPv6 pin was
    // typed and emptied again, so it counts as unchanged and gets no value.
    EXPECT_EQ(Contents(), (KeyContents{{L"ServiceHost", {REG_SZ, Utf16Z("http://127.0.0.1:8080/ip")}},
                                       {L"TrayIcon", {REG_DWORD, Dword(1)}}}));
}

// Tab order: the fields top to bottom, each service's buttons after it.
TEST_F(SettingsWindowTest, TabRunsThroughTheFieldsInOrderThenOkAndCancel) {
    Open();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(GetDlgCtrlID(test::FocusedWidget()), IDC_SERVICE_HOST) << "the first field has the focus";
    // Each service's "Trust" is reached while it names an https:// service;
    // each is typed in with its family shown (a click on the choice), the IPv4 one last.
    Probe::SetText(SettingsField::ServiceHost6, "https://[::1]:1/");
    Probe::SetText(SettingsField::ServiceHost, "https://127.0.0.1:1/");
    SetFocus(Control(IDC_SERVICE_HOST));
    // Of the list's buttons, only Add while it holds one entry; of the
    // family choice, the family shown; of the services, the shown family's.
    const std::vector<int> order{IDC_SERVICE_HOST,      IDC_SERVICE_HOST_TEST,
                                 IDC_SERVICE_HOST_TRUST, IDC_SERVICE_LIST,
                                 IDC_SERVICE_ADD,       IDC_SERVICE_CERT,
                                 IDC_ON_CHANGE_COMMAND, IDC_ON_CHANGE_COMMAND_RUN,
                                 IDC_NOTIFY_ON_CHANGE,  IDC_TRAY_ICON,
                                 IDC_FAILURES_IN_TRAY,  IDC_SHOW_IPV6,
                                 IDC_REFRESH_ON_NETWORK_CHANGE, IDC_KEEP_HISTORY,
                                 IDC_SERVICES_MUST_AGREE, IDC_SHOW_LOCATION,
                                 IDC_START_AT_LOGIN,    IDC_LOCATION_SERVICE,
                                 IDC_USE_SYSTEM_PROXY,  IDOK,
                                 IDCANCEL,              IDC_SERVICE_FAMILY4};
    // The starting control is recorded before the first Tab. The 22 ids in the order thus give 23
    // stops, the last being the first field again, which shows that the round closes with no
    // further control in it.
    std::vector<int> forwards{GetDlgCtrlID(test::FocusedWidget())};
    for (std::size_t i = 0; i < order.size(); ++i) {
        test::PressTab();
        forwards.push_back(GetDlgCtrlID(test::FocusedWidget()));
    }
    std::vector<int> expected = order;
    expected.push_back(order.front());  // round again
    EXPECT_EQ(forwards, expected);
    test::PressShiftTab();
    EXPECT_EQ(GetDlgCtrlID(test::FocusedWidget()), IDC_SERVICE_FAMILY4);
    test::PressShiftTab();
    EXPECT_EQ(GetDlgCtrlID(test::FocusedWidget()), IDCANCEL);

    // With the IPv6 services shown, their field, buttons and pin take the IPv4 ones' places.
    Probe::ShowFamily(ServiceFamily::IPv6);
    SetFocus(Control(IDC_ON_CHANGE_COMMAND));
    std::vector<int> ipv6;
    for (int i = 0; i < 8; ++i) {
        test::PressShiftTab();
        ipv6.push_back(GetDlgCtrlID(test::FocusedWidget()));
    }
    EXPECT_EQ(ipv6, (std::vector<int>{IDC_SERVICE_CERT6, IDC_SERVICE_ADD, IDC_SERVICE_LIST, IDC_SERVICE_HOST6_TRUST,
                                      IDC_SERVICE_HOST6_TEST, IDC_SERVICE_HOST6, IDC_SERVICE_FAMILY6, IDCANCEL}));
    Probe::ShowFamily(ServiceFamily::IPv4);
    SetFocus(Control(IDC_SERVICE_FAMILY4));
    // An edit reached by Tab has its whole text selected, ready to be typed
    // over; a greyed "Trust" is passed by.
    Probe::SetText(SettingsField::ServiceHost, "host");
    test::PressTab();
    EXPECT_EQ(test::FocusedWidget(), Control(IDC_SERVICE_HOST));
    EXPECT_EQ(test::SelectedText(Control(IDC_SERVICE_HOST)), "host");
    test::PressTab();
    test::PressTab();
    EXPECT_EQ(test::FocusedWidget(), Control(IDC_SERVICE_LIST));
    // With a second entry selected, Remove and Move up are reached too; Move down is passed by.
    Probe::ClickList(ServiceListButton::Add);
    SetFocus(Control(IDC_SERVICE_LIST));
    // The selected entry is the last of two, so there is one above it to move past but none below.
    // Four Tabs from the list therefore pass three buttons and arrive at the pin.
    std::vector<int> listOn;
    for (int i = 0; i < 4; ++i) {
        test::PressTab();
        listOn.push_back(GetDlgCtrlID(test::FocusedWidget()));
    }
    EXPECT_EQ(listOn, (std::vector<int>{IDC_SERVICE_ADD, IDC_SERVICE_REMOVE, IDC_SERVICE_UP, IDC_SERVICE_CERT}));
}

// Escape is Cancel and Enter is OK, from a field as from anywhere; the
// close box is Cancel too.
TEST_F(SettingsWindowTest, EnterIsOkAndEscapeAndTheCloseBoxAreCancel) {
    Open();
    test::ReplaceAll(Control(IDC_SERVICE_HOST), "http://127.0.0.1:8080/");
    Press(VK_ESCAPE);
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_FALSE(KeyExists());

    Open();
    test::ReplaceAll(Control(IDC_SERVICE_HOST), "http://127.0.0.1:8080/");
    // The system command that a click on the close box produces, so the dialog is closed by way of
    // its own window procedure. Unlike Press, this does not run the message loop afterwards, so
    // the test has to.
    SendMessageA(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    test::PumpPending();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_FALSE(KeyExists());
    EXPECT_TRUE(saves_.empty());

    Open();
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "") << "what was typed went with the window";
    test::ReplaceAll(Control(IDC_SERVICE_HOST), "http://127.0.0.1:8080/");
    // The focus is still in the first field, where opening the window put it, so this is Enter
    // pressed within an edit.
    Press(VK_RETURN);
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(Contents(), (KeyContents{{L"ServiceHost", {REG_SZ, Utf16Z("http://127.0.0.1:8080/")}}}));
    EXPECT_EQ(saves_.size(), 1U);

    // Enter on a switch is OK too, and a problem keeps the window open.
    Open();
    Probe::SetText(SettingsField::ServiceHost, "ftp://x");
    SetFocus(Control(IDC_TRAY_ICON));
    Press(VK_RETURN);
    EXPECT_TRUE(SettingsWindowOpen());
    // The window staying open would also fit a key that did nothing. The problem shown beside the
    // field proves that Enter really ran OK.
    EXPECT_NE(Probe::Problem(SettingsField::ServiceHost), "");
}

// However it is closed without a change, every byte under the key stays as
// it was, values of the wrong type and values the window does not show included.
TEST_F(SettingsWindowTest, OpeningAndClosingItChangesNothingInTheRegistry) {
    // The planted values are ones that would change if the window wrote back what it shows: blanks
    // around a service, an expandable string, 7 for a switch, and a string where a number belongs.
    // A save that rewrote any of them would alter its bytes or its type.
    Plant("", "ServiceHost", REG_SZ, Utf16Z("  http://127.0.0.1:8080/ip  "));
    Plant("", "ServiceCertSha256", REG_BINARY, "\x01\x02");  // read as empty
    Plant("", "ServiceHost6", REG_EXPAND_SZ, Utf16Z("[::1]:8080"));
    Plant("", "TrayIcon", REG_DWORD, Dword(1));
    Plant("", "NotifyOnChange", REG_DWORD, Dword(7));
    Plant("", "ShowIPv6", REG_SZ, Utf16Z("1"));
    Plant("", "OnChangeCommand", REG_SZ, Utf16Z("\"C:\\Tools\\up.exe\" --zone home"));
    Plant("TForm1", "Period", REG_SZ, Utf16Z("5"));
    const KeyContents planted = Contents();
    // Seven values directly under the key, one entry for the subkey TForm1 and one for the value
    // inside it. The count makes sure that the planting worked before anything is compared with
    // it.
    ASSERT_EQ(planted.size(), 9U);

    // The ways run one after another over the same planted key, so each has to leave it intact for
    // the next. The last two change fields first: one throws the changes away, the other undoes
    // them by hand.
    const std::vector<std::pair<const char*, std::function<void()>>> closings{
        {"Cancel", [] { Probe::ClickCancel(); }},
        {"OK", [] { Probe::ClickOk(); }},
        {"Escape", [] { Press(VK_ESCAPE); }},
        {"Enter", [] { Press(VK_RETURN); }},
        {"close box", [this] { SendMessageA(Dialog(), WM_CLOSE, 0, 0); }},
        {"main window", [] { CloseSettingsWindow(); }},
        {"typed, then Cancel",
         [] {
             Probe::SetText(SettingsField::ServiceHost, "http://elsewhere/");
             Probe::SetChecked(SettingsField::FailuresInTray, true);
             Probe::ClickCancel();
         }},
        {"typed back as it was, then OK",
         [] {
             // After this the fields have been edited but hold what they held at opening. OK has
             // to compare values for this to pass; a mere note that something was edited would
             // cause a write.
             const std::string was = Probe::Text(SettingsField::ServiceHost);
             Probe::SetText(SettingsField::ServiceHost, "http://elsewhere/");
             Probe::SetChecked(SettingsField::TrayIcon, false);
             Probe::SetText(SettingsField::ServiceHost, was);
             Probe::SetChecked(SettingsField::TrayIcon, true);
             Probe::ClickOk();
         }},
    };
    for (const auto& [how, close] : closings) {
        SCOPED_TRACE(how);
        Open();
        ASSERT_TRUE(SettingsWindowOpen());
        // The blanks are shown as stored. Had they been trimmed on the way in, what the field
        // holds would no longer match what the registry has.
        EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "  http://127.0.0.1:8080/ip  ");
        EXPECT_TRUE(Probe::Checked(SettingsField::TrayIcon));
        EXPECT_EQ(Probe::Text(SettingsField::OnChangeCommand), "\"C:\\Tools\\up.exe\" --zone home");
        close();
        test::PumpPending();
        EXPECT_FALSE(SettingsWindowOpen());
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_EQ(Contents(), planted);
        EXPECT_TRUE(saves_.empty());
    }
}

// One at a time: a second open brings the one open to the front as it is.
// An IPv6 list in the registry is shown with the IPv6 services, and OK
// after looking at both families leaves it as it was.
TEST_F(SettingsWindowTest, AnIPv6ListInTheRegistryIsShownAndLeftAsItWas) {
    Plant("", "ServiceHost6", REG_SZ, Utf16Z("[::1]:9"));
    // A REG_MULTI_SZ is a row of terminated strings closed by an empty one, which the last part
    // supplies. The single ServiceHost6 planted beside it names port 9, so the tests below can
    // tell which of the two the window follows.
    Plant("", "ServiceHosts6", REG_MULTI_SZ, Utf16Z("[::1]:8081") + Utf16Z("http://[::1]:8082/ip") + Utf16Z(""));
    const KeyContents planted = Contents();
    Open();
    Probe::ShowFamily(ServiceFamily::IPv6);
    EXPECT_EQ(Probe::Services(), (std::vector<std::string>{"[::1]:8081", "http://[::1]:8082/ip"}));
    // The first entry of the list, not the "[::1]:9" of the single value: where there is a list,
    // it decides.
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost6), "[::1]:8081");
    EXPECT_FALSE(IsWindowVisible(Control(IDC_SERVICE_HOST))) << "one family's field at a time";
    EXPECT_TRUE(IsWindowVisible(Control(IDC_SERVICE_CERT6)));
    // Selecting an entry and switching the family change what is on view, not the settings, so the
    // OK that follows must find nothing to save.
    Probe::SelectService(1);
    Probe::ShowFamily(ServiceFamily::IPv4);
    EXPECT_FALSE(IsWindowVisible(Control(IDC_SERVICE_HOST6)));
    Probe::ClickOk();
    test::PumpPending();
    EXPECT_FALSE(SettingsWindowOpen());
    EXPECT_EQ(Contents(), planted);
    EXPECT_TRUE(saves_.empty());
}

// Text is typed and the main window made active between the two calls. A dialog built anew would
// have lost the text, and one left in the background would not be the active window at the end.
TEST_F(SettingsWindowTest, ASecondOpenBringsTheOneOpenToTheFront) {
    Open();
    const HWND first = Dialog();
    ASSERT_NE(first, nullptr);
    Probe::SetText(SettingsField::ServiceHost, "typed");
    SetForegroundWindow(form_.Widget());
    SetActiveWindow(form_.Widget());
    test::PumpPending();
    // A modal dialog would have disabled its owner, so an enabled main window shows that this one
    // is modeless.
    EXPECT_NE(IsWindowEnabled(form_.Widget()), FALSE) << "the main window goes on beside it";
    Open();
    EXPECT_EQ(Dialogs(), std::vector<HWND>{first});
    EXPECT_EQ(Probe::Text(SettingsField::ServiceHost), "typed");
    EXPECT_EQ(GetActiveWindow(), first);
    CloseSettingsWindow();
    test::PumpPending();
    EXPECT_FALSE(SettingsWindowOpen());
    // The handle itself is gone, so the dialog was destroyed and not just hidden. The typed text
    // went with it unsaved.
    EXPECT_EQ(IsWindow(first), FALSE);
    EXPECT_FALSE(KeyExists());
}

// Over the main window, owned by it, in the system's dialog font at the
// screen's resolution: the dialog units make its size, as the main window's
// scaling rule makes the main window's.
TEST_F(SettingsWindowTest, StandsOverTheMainWindowAtTheScreensResolution) {
    Open();
    const HWND dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), form_.Widget());
    const auto style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
    EXPECT_NE(style & WS_SYSMENU, 0U) << "a close box";
    // Without the thick frame the window cannot be resized by its border, so the size it is given
    // at opening is the one it keeps.
    EXPECT_EQ(style & WS_THICKFRAME, 0U);

    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Set for the runs at other resolutions (CMakeLists.txt).
    if (const char* wanted = std::getenv("TOVRIN_WANTED_PIXELS_PER_INCH")) {
        EXPECT_EQ(pixelsPerInch, std::atoi(wanted)) << "the screen's resolution of this run";
    }
    const auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    LOGFONTA logFont{};
    ASSERT_NE(GetObjectA(font, sizeof logFont, &logFont), 0);
    // A negative height asks for the size of the characters without the extra space above them. At
    // 96 pixels per inch, 8 points are 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so the
    // height is -11; at 144 it is -16.
    EXPECT_EQ(logFont.lfHeight, -MulDiv(8, pixelsPerInch, 72)) << "8 points";
    // The size in dialog units, which follow the dialog's font: a quarter of its average width
    // across and an eighth of its height down. With a base of 6 by 13 pixels, 440 by 330 units
    // come to 660 by 536 pixels.
    RECT designed{0, 0, 440, 330};
    MapDialogRect(dialog, &designed);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, designed.right);
    EXPECT_EQ(client.bottom, designed.bottom);
    for (const HWND child : {Control(IDC_SERVICE_HOST), Control(IDOK), Control(IDC_TRAY_ICON)}) {
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)), font);
    }

    RECT mine{};
    RECT owner{};
    GetWindowRect(dialog, &mine);
    GetWindowRect(form_.Widget(), &owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(form_.Widget(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    const LONG width = mine.right - mine.left;
    const LONG height = mine.bottom - mine.top;
    // Centred over the main window, then held inside the monitor's work area. For an owner from
    // 200 to 390 the middle is 295, so a dialog 660 wide would start at -35 and is moved to 0
    // where the area begins there.
    const LONG wantedLeft = std::clamp((owner.left + owner.right) / 2 - width / 2, area.left, area.right - width);
    const LONG wantedTop = std::clamp((owner.top + owner.bottom) / 2 - height / 2, area.top, area.bottom - height);
    EXPECT_EQ(mine.left, wantedLeft);
    EXPECT_EQ(mine.top, wantedTop);
    EXPECT_LE(width, area.right - area.left) << "the whole window on the screen";
    EXPECT_LE(height, area.bottom - area.top);
}

// At each resolution every switch's and button's words fit beside its box
// or inside it, every caption's lines fit its label, and every control lies
// inside the window.
TEST_F(SettingsWindowTest, EachCaptionFitsItsControl) {
    Open();
    const HWND dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    HDC dc = GetDC(dialog);
    const auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    // A device context starts with a default font, so without this the texts would be measured in
    // another font than the one the controls draw with. The former font is kept to be put back
    // before the context is released.
    const HGDIOBJ was = SelectObject(dc, font);
    int checked = 0;
    // Walks the dialog's direct children, hidden ones included, so the fields of the family not on
    // view are measured as well.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = {};
        GetClassNameA(child, className, sizeof className);
        // A text is cut off at 127 characters here, so a caption has to be shorter than that to be
        // measured whole.
        char text[128] = {};
        const int length = GetWindowTextA(child, text, sizeof text);
        RECT place{};
        GetWindowRect(child, &place);
        // Turns screen coordinates into those of the dialog's client area. The rectangle is passed
        // as its two corner points, hence the count of 2.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        SCOPED_TRACE(text);
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.right, client.right);
        EXPECT_LE(place.bottom, client.bottom);
        // A control without text, such as an empty edit, has only its position checked.
        if (length == 0) continue;
        if (std::string_view(className) == "Static") {
            // A caption or note shows whole: wrapped, its lines fit its height.
            RECT lines{0, 0, place.right - place.left, 0};
            // Draws nothing: it wraps the text at the label's width and stores the size needed in
            // the rectangle. A single word too long for a line widens the rectangle instead of
            // being broken, which is why the width is checked as well as the height. An ampersand
            // is measured as a character of its own.
            DrawTextA(dc, text, length, &lines, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            EXPECT_LE(lines.right, place.right - place.left);
            EXPECT_LE(lines.bottom, place.bottom - place.top);
            ++checked;
            continue;
        }
        const auto style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & BS_TYPEMASK;
        // A group box has its caption set into its frame, so the sum for a button's inside does
        // not apply to it.
        if (std::string_view(className) != "Button" || style == BS_GROUPBOX) continue;
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, length, &extent);
        // The width left for the words. A check box also gives up the width of its mark: with a
        // mark of 13 and an edge of 2 pixels, a control 100 wide leaves 100 - 13 - 4 = 83, and any
        // other button 100 - 4 = 96.
        const LONG room = place.right - place.left -
                          (style == BS_AUTOCHECKBOX ? GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 2
                                                    : GetSystemMetrics(SM_CXEDGE) * 2);
        EXPECT_LE(extent.cx, room);
        ++checked;
    }
    SelectObject(dc, was);
    ReleaseDC(dialog, dc);
    // Guards against a loop that passes because it found nothing to measure, as it would if the
    // class names no longer matched.
    EXPECT_GE(checked, 30) << "every switch, button and caption";
}

// A screen reader reads each field by its caption, each button and switch
// by its own text.
TEST_F(SettingsWindowTest, EachControlIsNamedForScreenReaders) {
    Open();
    // The IPv6 controls are in the table although the IPv4 family is on view: they need their
    // names even while hidden. Two rows share the name "Test", so a failure prints the control's
    // id to tell them apart.
    const struct {
        int id;
        const wchar_t* name;
    } cases[] = {
        {IDC_SERVICE_FAMILY4, L"IPv4 services"},
        {IDC_SERVICE_FAMILY6, L"IPv6 services"},
        {IDC_SERVICE_HOST, L"Address service:"},
        {IDC_SERVICE_CERT, L"Certificate pin (SHA-256):"},
        {IDC_SERVICE_HOST6, L"IPv6 address service:"},
        {IDC_SERVICE_CERT6, L"IPv6 certificate pin (SHA-256):"},
        {IDC_SERVICE_HOST_TEST, L"Test"},
        {IDC_SERVICE_HOST_TRUST, L"Trust the certificate it shows now"},
        {IDC_SERVICE_HOST6_TEST, L"Test"},
        {IDC_ON_CHANGE_COMMAND, L"Command on change:"},
        {IDC_ON_CHANGE_COMMAND_RUN, L"Run now"},
        {IDC_FAILURES_IN_TRAY, L"Failures in the tray"},
        {IDC_START_AT_LOGIN, L"Start at login"},
        {IDC_SERVICE_ADD, L"Add"},
        {IDC_SERVICE_DOWN, L"Move down"},
        {IDC_KEEP_HISTORY, L"Keep a history of addresses"},
        {IDC_SERVICES_MUST_AGREE, L"The first two services must agree"},
        {IDC_SHOW_LOCATION, L"Show where the address is"},
        {IDC_LOCATION_SERVICE, L"Location service:"},
        {IDC_USE_SYSTEM_PROXY, L"Use the system's proxy"},
        {IDOK, L"OK"},
        {IDCANCEL, L"Cancel"},
    };
    for (const auto& c : cases) EXPECT_EQ(AccessibleName(Control(c.id)), c.name) << c.id;
    // Under the command's field, how this port reads its line.
    EXPECT_NE(FindWindowExA(Dialog(), nullptr, "Static",
                            "Quoted as on a command line; no shell; a .bat or .cmd needs cmd.exe /c."),
              nullptr);

}

// Test fetches once from what is typed, as a refresh would, and shows the
// reply or the failure's text beside the service; it saves nothing.
TEST_F(SettingsWindowTest, TestShowsTheReplyOrWhatFailed) {
    // The body is 13 bytes long, 11 for the address and 2 for the line end. The outcome is
    // expected without that line end.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 13\r\nContent-Type: text/plain\r\n\r\n203.0.113.7\r\n";
    test::ScriptedServer server(test::ScriptedServer::Replies({reply}));
    // Bytes that would act, from the service: shown written out.
    const std::string hostile = "1.2.3.4\x1B[31m\xE2\x80\xAE\a";
    test::ScriptedServer hostileServer(test::ScriptedServer::Replies(
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(hostile.size()) + "\r\n\r\n" + hostile}));
    // A server is started just to be given a free port and is destroyed at the closing brace.
    // Nothing listens on that port afterwards, so a connection to it is refused.
    std::uint16_t refusing = 0;
    {
        const test::ScriptedServer gone([](test::ServerConnection&) {});
        refusing = gone.Port();
    }
    test::ScriptedServer server6(test::ScriptedServer::Replies({reply}), test::Loopback::IPv6);

    Open();
    Probe::SetText(SettingsField::ServiceHost, "http://" + server.HostAndPort() + "/ip");
    Probe::ClickTest(SettingsField::ServiceHost);
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: 203.0.113.7");
    // Finding the text at position 0 means the request starts with it. The path comes from the
    // service as typed, "/ip" here.
    EXPECT_EQ(server.Received().rfind("GET /ip HTTP/1.1\r\n", 0), 0U) << server.Received();
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6), "");

    // No scheme in front this time: a bare host and port is asked over plain HTTP.
    Probe::SetText(SettingsField::ServiceHost, hostileServer.HostAndPort());
    Probe::ClickTest(SettingsField::ServiceHost);
    const std::string shown = Probe::TestOutcome(SettingsField::ServiceHost);
    EXPECT_EQ(shown.rfind("The service answered: 1.2.3.4\\x1B[31m", 0), 0U) << shown;
    // The escape and the bell must not reach the window as raw bytes; the escape is seen above as
    // the four characters \x1B.
    EXPECT_EQ(shown.find_first_of("\x1B\a"), std::string::npos) << shown;

    Probe::SetText(SettingsField::ServiceHost, "127.0.0.1:" + std::to_string(refusing));
    Probe::ClickTest(SettingsField::ServiceHost);
    // 10061 is the Windows Sockets code for a refused connection. Only the start of the message is
    // compared, which leaves the system's wording after it free.
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost).rfind("It failed: Socket Error # 10061", 0), 0U)
        << Probe::TestOutcome(SettingsField::ServiceHost);

    // The IPv6 service over IPv6.
    Probe::SetText(SettingsField::ServiceHost6, "http://" + server6.HostAndPort() + "/");
    Probe::ClickTest(SettingsField::ServiceHost6);
    // The service is reached over IPv6 but answers with an IPv4 address, and the reply is shown as
    // it came: the test button does not hold it against the family.
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6), "The service answered: 203.0.113.7");
    EXPECT_EQ(server6.Received().rfind("GET / HTTP/1.1\r\n", 0), 0U) << server6.Received();

    // A long reply shows its start.
    const std::string page(1000, 'x');
    test::ScriptedServer pageServer(test::ScriptedServer::Replies(
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page}));
    Probe::SetText(SettingsField::ServiceHost, pageServer.HostAndPort());
    Probe::ClickTest(SettingsField::ServiceHost);
    // Of the 1000 characters the first 256 are shown, and the dots mark that there was more.
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: " + std::string(256, 'x') + "...");

    EXPECT_FALSE(KeyExists()) << "a test saves nothing";
    Probe::ClickCancel();
    EXPECT_FALSE(KeyExists());
}

// An unset variable gives a null pointer, from which no string may be made. It reads as empty
// instead, and the callers then end up with port 0 or no pin, which the test checks for.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The port of one of the TLS tests' nginx servers, from "good=P1 expired=P2 ...".
std::uint16_t NginxPort(const std::string& server) {
    // The entries are split at blanks and matched up to and including the "=", so one name that
    // begins with another is not taken for it. From "good=8443 expired=8444", asking for "expired"
    // gives 8444. A name that is not listed gives 0.
    std::istringstream ports(Environment("TOVRIN_TLS_TEST_PORTS"));
    for (std::string entry; ports >> entry;) {
        if (entry.rfind(server + "=", 0) == 0) return static_cast<std::uint16_t>(std::stoi(entry.substr(server.size() + 1)));
    }
    return 0;
}

// The hash of a server's certificate, as the certificates' folder has it (through Wine's Z: drive).
std::string PinOf(const std::string& server) {
    // Reads the first word of the file, so a file name after the hash would do no harm. A missing
    // file leaves the string empty.
    std::ifstream file("Z:" + Environment("TOVRIN_TLS_TEST_CERTS") + "/" + server + ".sha256");
    std::string pin;
    file >> pin;
    return pin;
}

// "Trust the certificate it shows now" shows the certificate of a service
// with one of its own; No leaves the pin, Yes puts its hash there, and the
// service then answers through it. Only OK stores it.
TEST_F(SettingsWindowTest, TheCertificateAServiceShowsIsTrustedOnlyOnYes) {
    const std::uint16_t port = NginxPort("selfsigned");
    ASSERT_NE(port, 0) << "run under tests/support/tls/with-tls-nginx.sh";
    const std::string pin = PinOf("selfsigned");
    ASSERT_EQ(pin.size(), 64U);
    const std::string service = "https://localhost:" + std::to_string(port);

    Open();
    // An https:// service that cannot be reached says why beside it.
    std::uint16_t refusing = 0;
    {
        const test::ScriptedServer gone([](test::ServerConnection&) {});
        refusing = gone.Port();
    }
    Probe::SetText(SettingsField::ServiceHost, "https://127.0.0.1:" + std::to_string(refusing));
    // The second argument is the answer given to the question, here Yes. As no certificate could
    // be fetched there is no question: the failure's text comes back, it is shown beside the
    // service, and the pin stays empty in spite of the Yes.
    const std::string refused = Probe::ClickTrust(SettingsField::ServiceHost, true);
    EXPECT_EQ(refused.rfind("It failed: Socket Error # 10061", 0), 0U) << refused;
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), refused);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), "");

    Probe::SetText(SettingsField::ServiceHost, service);
    Probe::ClickTest(SettingsField::ServiceHost);
    const std::string untrusted = Probe::TestOutcome(SettingsField::ServiceHost);
    EXPECT_EQ(untrusted.rfind("It failed: ", 0), 0U) << "a certificate of its own is not trusted without the pin: " << untrusted;

    const std::string question = Probe::ClickTrust(SettingsField::ServiceHost, false);
    EXPECT_NE(question.find("SHA-256: " + pin + "\r\n"), std::string::npos) << question;
    EXPECT_NE(question.find("Subject: CN=localhost\r\n"), std::string::npos) << question;
    EXPECT_NE(question.find("Issuer: CN=localhost\r\n"), std::string::npos) << question;
    // The dates belong to whichever certificate the run uses, so the checks fix the layout and the
    // first two digits of the years and leave the rest open.
    EXPECT_NE(question.find("Issuer: CN=localhost\r\nValid from 20"), std::string::npos) << question;
    EXPECT_NE(question.find(" UTC to 20"), std::string::npos) << question;
    EXPECT_TRUE(question.ends_with(" UTC\r\n\r\nTrust it? Its hash goes in the pin field, saved with OK.")) << question;
    EXPECT_EQ(question.rfind("The service shows this certificate:\r\nSHA-256: ", 0), 0U) << question;
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), "") << "No leaves the pin";

    // The same question again, word for word: the earlier No was not remembered, and asking
    // changed nothing.
    EXPECT_EQ(Probe::ClickTrust(SettingsField::ServiceHost, true), question);
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCertSha256), pin);
    EXPECT_FALSE(KeyExists()) << "nothing stored before OK";
    Probe::ClickTest(SettingsField::ServiceHost);
    // The same service that failed without the pin now answers, with the pin merely in the field
    // and not yet stored. The test button thus works from what the window shows, not from the
    // registry.
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost), "The service answered: 127.0.0.1");

    // A service that is not https:// shows no certificate: its button is
    // greyed while the value is none, whatever case the scheme is in.
    EXPECT_EQ(IsWindowEnabled(Control(IDC_SERVICE_HOST6_TRUST)), FALSE) << "empty";
    Probe::SetText(SettingsField::ServiceHost6, "http://[::1]:1/");
    EXPECT_EQ(IsWindowEnabled(Control(IDC_SERVICE_HOST6_TRUST)), FALSE);
    // A click on the greyed button asks nothing, even with Yes ready as the answer, and leaves
    // neither an outcome nor a pin.
    EXPECT_EQ(Probe::ClickTrust(SettingsField::ServiceHost6, true), "");
    EXPECT_EQ(Probe::TestOutcome(SettingsField::ServiceHost6), "");
    EXPECT_EQ(Probe::Text(SettingsField::ServiceCert6Sha256), "");
    test::ReplaceAll(Control(IDC_SERVICE_HOST6), " HTTPS://[::1]:1/");
    EXPECT_NE(IsWindowEnabled(Control(IDC_SERVICE_HOST6_TRUST)), FALSE);
    Probe::SetText(SettingsField::ServiceHost6, "http://[::1]:1/");

    Probe::ClickOk();
    EXPECT_FALSE(SettingsWindowOpen());
    // The pin fetched by Yes is stored like one typed by hand. There is no value for the IPv6 pin,
    // which was never filled.
    EXPECT_EQ(Contents(), (KeyContents{{L"ServiceHost", {REG_SZ, Utf16Z(service)}},
                                       {L"ServiceCertSha256", {REG_SZ, Utf16Z(pin)}},
                                       {L"ServiceHost6", {REG_SZ, Utf16Z("http://[::1]:1/")}}}));
}

}  // namespace
}  // namespace tovrin::app
