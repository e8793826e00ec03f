// The settings window's values apart from any window: read from the store,
// checked, and written back only where they changed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/SettingsForm.h"
#include "settings/MultiStringText.h"
#include "settings/RegistryData.h"
#include "settings/SettingsStore.h"
#include "tests/support/ScratchStore.h"

namespace tovrin::app {
namespace {

using Lines = std::vector<std::string>;

// Google Test builds a new fixture object for each test, and with it a ScratchStore of its own.
// The helpers read that store directly, past the form, so a test can tell what was really written
// from what ReadSettingsForm makes of it.
class SettingsFormTest : public ::testing::Test {
protected:
    [[nodiscard]] SettingsLocation Location() const { return {scratch.File(), scratch.ApplicationKey()}; }
    // The default tells an absent value from an empty one: a field that was emptied reads as "", a
    // value that is not there as "(none)".
    [[nodiscard]] std::string Text(const char* name) const { return scratch.Store().ReadString("", name, "(none)"); }
    // Gives the value with its type, or nullopt where there is none, so a comparison with
    // DwordData fails on a missing value as well as on a wrong one.
    [[nodiscard]] std::optional<settings::RegistryData> Value(const char* name) const {
        return scratch.Store().ReadValue("", name);
    }

    test::ScratchStore scratch;
};

TEST_F(SettingsFormTest, EveryFieldRoundTripsWithTheStore) {
    // Nothing is stored yet, so this is the form at its defaults. It also serves as the "before"
    // of the first write, which works from the difference between the two forms it is given.
    const SettingsFormValues empty = ReadSettingsForm(Location());
    SettingsFormValues typed = empty;
    typed.serviceHost = "https://ip.example.net/ip";
    // Both pins have the 64 digits the check asks for, one in small letters and one in capitals.
    // They must come back letter for letter, so a change of case on the way would fail the
    // comparison below.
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
    // The round trip alone would miss a mistake made alike in reading and writing, such as a
    // misspelt value name. The direct reads that follow therefore check some values by name and
    // type.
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
    // Switching off stores a zero and emptying stores an empty string. Neither takes the value out
    // of the store, or these reads would give nullopt and "(none)".
    EXPECT_EQ(Value("TrayIcon"), settings::DwordData(0));
    EXPECT_EQ(Text("ServiceHost"), "");
    EXPECT_EQ(Text("OnChangeCommand"), "");
}

TEST_F(SettingsFormTest, NothingChangedWritesNothing) {
    const SettingsFormValues values = ReadSettingsForm(Location());
    WriteChangedSettings(Location(), values, values);
    // This covers the reading too: ReadSettingsForm on an empty store must not leave defaults
    // behind in it.
    EXPECT_FALSE(scratch.AnythingStored());
}

TEST_F(SettingsFormTest, ValuesOfTheWrongTypeReadAsEmptyOrOff) {
    // A number where text belongs reads as empty text; it is not turned into "7".
    scratch.Plant("", "ServiceHost", settings::DwordData(7));
    // The type is right here but the number is not: 2 does not count as on, though it is not zero.
    scratch.Plant("", "TrayIcon", settings::DwordData(2));
    // The eight bytes are "a:1" in UTF-16, low byte first, with a two-byte terminator. In the
    // literal, \000 ends after three octal digits, so the 1 behind it is a character of its own.
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    scratch.Plant("", "ServiceHosts", {settings::RegistryType::String, std::string("a\0:\0001\0\0\0", 8)});
    const SettingsFormValues values = ReadSettingsForm(Location());
    EXPECT_EQ(values.serviceHost, "");
    EXPECT_FALSE(values.trayIcon);
    // With no usable list and an empty serviceHost, the list is one empty entry and not an empty
    // list, so the window has an entry to edit.
    EXPECT_EQ(ServiceList(values), Lines{""}) << "a list of another type is none";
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
        // The whole lists are compared, so an extra problem, a missing one or another order fails
        // as well as a wrong text.
        EXPECT_EQ(CheckSettingsForm(c.values), c.problems);
    }
}

// The list as the window leaves it, and what the file then holds: one entry
// is ServiceHost as ever, two or more are ServiceHosts beside it; the IPv6
// list the same with ServiceHost6 and ServiceHosts6, the other family's
// values untouched.
TEST_F(SettingsFormTest, TheServiceListIsServiceHostAloneAndServiceHostsFromTwoEntries) {
    const auto multi = [](const Lines& lines) {
        return settings::RegistryData{settings::RegistryType::MultiString, settings::Latin1LinesToMultiString(lines)};
    };
    // ServiceHost starts as "a:1" in every row. From two entries up it keeps that text, even when
    // the reordered list begins with "c:3"; with one entry or none it takes the entry or becomes
    // empty, and ServiceHosts goes. The last row fills the list to kMostServices with the same
    // service, so repeated entries are accepted.
    const struct {
        const char* what;
        std::optional<Lines> hostsBefore;  // ServiceHosts in the file at the start, ServiceHost is "a:1"
        Lines typed;
        std::string host;                  // ServiceHost afterwards
        std::optional<Lines> hosts;        // ServiceHosts afterwards
    } cases[] = {
        {"one entry stays ServiceHost", std::nullopt, {"b:2"}, "b:2", std::nullopt},
        {"two become ServiceHosts", std::nullopt, {"a:1", "b:2"}, "a:1", Lines{"a:1", "b:2"}},
        {"reordered", Lines{"a:1", "b:2", "c:3"}, {"c:3", "a:1", "b:2"}, "a:1", Lines{"c:3", "a:1", "b:2"}},
        {"removed back to one", Lines{"a:1", "b:2"}, {"b:2"}, "b:2", std::nullopt},
        {"removed to none is the built-in one", Lines{"a:1", "b:2"}, {}, "", std::nullopt},
        {"the bound", std::nullopt, Lines(kMostServices, "c:3"), "a:1", Lines(kMostServices, "c:3")},
    };
    // Each row names one family's pair of values and the other's, so that every case can run for
    // one family while the other pair is watched.
    const struct {
        ServiceFamily family;
        const char* host;
        const char* hosts;
        const char* otherHost;
        const char* otherHosts;
    } families[] = {
        {ServiceFamily::IPv4, "ServiceHost", "ServiceHosts", "ServiceHost6", "ServiceHosts6"},
        {ServiceFamily::IPv6, "ServiceHost6", "ServiceHosts6", "ServiceHost", "ServiceHosts"},
    };
    for (const auto& f : families) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.hosts) + ": " + c.what);
            // A store for each round, in place of the fixture's: values left by an earlier case
            // would otherwise count as this one's starting point.
            const test::ScratchStore store;
            const SettingsLocation location{store.File(), store.ApplicationKey()};
            store.Plant("", f.host, {settings::RegistryType::String, std::string("a\0:\0001\0\0\0", 8)});
            if (c.hostsBefore) store.Plant("", f.hosts, multi(*c.hostsBefore));
            // The other family gets a host and a list that disagree, "o:9" against "o:8" and
            // "o:9". A write that tidied both families would show in either value.
            store.Plant("", f.otherHost, {settings::RegistryType::String, std::string("o\0:\0009\0\0\0", 8)});
            store.Plant("", f.otherHosts, multi({"o:8", "o:9"}));
            const SettingsFormValues before = ReadSettingsForm(location);
            // Where ServiceHosts is there it decides the list, and ServiceHost stands in as a list
            // of one only without it. So {"a:1", "b:2"} is read as two entries, although
            // ServiceHost holds "a:1" as well.
            EXPECT_EQ(ServiceList(before, f.family), c.hostsBefore.value_or(Lines{"a:1"}));
            SettingsFormValues after = before;
            SetServiceList(after, c.typed, f.family);
            EXPECT_TRUE(CheckSettingsForm(after).empty());
            WriteChangedSettings(location, before, after);
            EXPECT_EQ(store.Store().ReadString("", f.host, "(none)"), c.host);
            // nullopt asks for the value to be gone. An empty ServiceHosts left behind would fail
            // here.
            EXPECT_EQ(store.Store().ReadValue("", f.hosts), c.hosts ? std::optional(multi(*c.hosts)) : std::nullopt);
            EXPECT_EQ(store.Store().ReadString("", f.otherHost, "(none)"), "o:9");
            EXPECT_EQ(store.Store().ReadValue("", f.otherHosts), std::optional(multi({"o:8", "o:9"})));
            EXPECT_EQ(ReadSettingsForm(location), after);
        }
    }
}

TEST_F(SettingsFormTest, TheListAsItWasWritesNothingAndAFileWithMoreThanTheBoundShowsItsFirst) {
    for (const auto& [family, name] : {std::pair{ServiceFamily::IPv4, "ServiceHosts"},
                                       std::pair{ServiceFamily::IPv6, "ServiceHosts6"}}) {
        SCOPED_TRACE(name);
        const test::ScratchStore store;
        const SettingsLocation location{store.File(), store.ApplicationKey()};
        Lines lines;
        for (int i = 0; i < 20; ++i) lines.push_back("127.0.0." + std::to_string(i + 1));
        store.Plant("", name, {settings::RegistryType::MultiString, settings::Latin1LinesToMultiString(lines)});
        const std::optional<settings::RegistryData> planted = store.Store().ReadValue("", name);
        const SettingsFormValues before = ReadSettingsForm(location);
        EXPECT_EQ(ServiceList(before, family), Lines(lines.begin(), lines.begin() + kMostServices));
        SettingsFormValues after = before;
        // Setting the list that is already shown must count as no change. If the shortened list
        // were taken for an edit, the write would cut the stored twenty lines down to sixteen.
        SetServiceList(after, ServiceList(before, family), family);
        EXPECT_EQ(after, before);
        WriteChangedSettings(location, before, after);
        // Compared with the value as planted, so all twenty lines must have survived the write.
        EXPECT_EQ(store.Store().ReadValue("", name), planted);

        // One line in the list is shown, and kept while it is not edited.
        store.Plant("", name, {settings::RegistryType::MultiString, settings::Latin1LinesToMultiString({"x:1"})});
        const SettingsFormValues one = ReadSettingsForm(location);
        EXPECT_EQ(ServiceList(one, family), Lines{"x:1"});
        SettingsFormValues same = one;
        // A list of one typed by the user goes to ServiceHost, but here the same entry is set
        // again, so the form must stay as it was read and not move to the other value.
        SetServiceList(same, {"x:1"}, family);
        EXPECT_EQ(same, one);
    }
}

TEST_F(SettingsFormTest, EachEntryOfTheListAndTheLocationServiceAreChecked) {
    // list6 comes last and has a default, so the rows that are about the IPv4 list or the location
    // service can leave it out.
    struct Case {
        const char* what;
        Lines list;
        std::string locationService;
        std::vector<SettingsProblem> problems;
        Lines list6{};
    };
    // An empty entry alone means the built-in service, but among several it is a problem. An entry
    // alone is named without a number; in a longer list the text counts from 1 and the problem's
    // last member from 0, so "b:99999" is "Service 3" with index 2. For a list over the bound that
    // index is kMostServices, the first entry too many.
    const Case cases[] = {
        {"one empty entry is the built-in service", {""}, "", {}},
        {"http and https location services", {"a:1"}, " https://127.0.0.1:8443/json ", {}},
        {"a bad entry alone, as the one field was",
         {"ftp://x"},
         "",
         {{SettingsField::ServiceHost, "Not an address service: only http:// and https:// services can be asked."}}},
        {"each bad entry of a list, by its number",
         {"a:1", "", "b:99999"},
         "",
         {{SettingsField::ServiceHost, "Service 2: Not an address service: it is empty.", 1},
          {SettingsField::ServiceHost, "Service 3: Not an address service: the port must be a number from 1 to 65535.",
           2}}},
        {"more than the bound", Lines(kMostServices + 1, "a:1"), "",
         {{SettingsField::ServiceHost, "At most 16 services can be listed.", kMostServices}}},
        {"a bad IPv6 entry alone",
         {},
         "",
         {{SettingsField::ServiceHost6, "Not an address service: only http:// and https:// services can be asked."}},
         {"ftp://y"}},
        {"each bad entry of both lists, each by its family and number",
         {"a:1", "ftp://x"},
         "",
         {{SettingsField::ServiceHost, "Service 2: Not an address service: only http:// and https:// services can be asked.", 1},
          {SettingsField::ServiceHost6, "At most 16 services can be listed.", kMostServices},
          {SettingsField::ServiceHost6, "IPv6 service 1: Not an address service: it is empty.", 0}},
         [] {
             // Seventeen entries with a blank first one break two rules at once. The bound is
             // reported before the single entries, and both come after the IPv4 list's problems.
             Lines list6(kMostServices + 1, "[::1]:8080");
             list6.front() = " ";
             return list6;
         }()},
        {"a location service without a scheme", {""}, "ipinfo.io/json",
         {{SettingsField::LocationService, "Not a location service: it must begin with http:// or https://."}}},
        {"a location service with a blank", {""}, "http://a b/",
         {{SettingsField::LocationService, "Not a location service: it must not hold blanks or control characters."}}},
        {"a location service without a host", {""}, "https:///json",
         {{SettingsField::LocationService, "Not a location service: it names no host."}}},
        {"a location service with a bad port", {""}, "http://127.0.0.1:0/",
         {{SettingsField::LocationService, "Not a location service: the port must be a number from 1 to 65535."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFormValues values{.locationService = c.locationService};
        // Without a family this sets the IPv4 list; the next call sets the IPv6 one. Both lists go
        // through one check, which is how a row can expect problems from each.
        SetServiceList(values, c.list);
        SetServiceList(values, c.list6, ServiceFamily::IPv6);
        EXPECT_EQ(CheckSettingsForm(values), c.problems);
    }
}

TEST_F(SettingsFormTest, TheNewSwitchesAndTheLocationServiceAreWrittenOnlyWhenChanged) {
    const SettingsFormValues before = ReadSettingsForm(Location());
    SettingsFormValues after = before;
    after.keepHistory = true;
    after.showLocation = true;
    after.useSystemProxy = true;
    after.locationService = "http://127.0.0.1:8080/json";
    WriteChangedSettings(Location(), before, after);
    EXPECT_EQ(Value("KeepHistory"), settings::DwordData(1));
    EXPECT_EQ(Value("ShowLocation"), settings::DwordData(1));
    EXPECT_EQ(Value("UseSystemProxy"), settings::DwordData(1));
    // This switch was left alone, so it must be absent from the store, not written as off. The
    // same holds for ServiceHost below.
    EXPECT_EQ(Value("ServicesMustAgree"), std::nullopt);
    EXPECT_EQ(Text("LocationService"), "http://127.0.0.1:8080/json");
    EXPECT_EQ(Value("ServiceHost"), std::nullopt);
    EXPECT_EQ(ReadSettingsForm(Location()), after);

    SettingsFormValues agree = after;
    agree.servicesMustAgree = true;
    agree.keepHistory = false;
    // The second write starts from "after", the form as last stored. One switch goes on and
    // another off in the same write, and the comparison at the end shows that the rest stayed.
    WriteChangedSettings(Location(), after, agree);
    EXPECT_EQ(Value("ServicesMustAgree"), settings::DwordData(1));
    EXPECT_EQ(Value("KeepHistory"), settings::DwordData(0));
    EXPECT_EQ(ReadSettingsForm(Location()), agree);
}

// A plain TEST, as both functions work on what they are given and need no store.
TEST(SettingsFormLinesTest, TheProxyInUseAndTheLocationNowInWords) {
    using Form = platform::SystemProxySettings::Form;
    const auto environment = [](std::vector<std::pair<std::string, std::string>> variables) {
        platform::SystemProxySettings system;
        system.form = Form::Environment;
        system.variables = std::move(variables);
        return system;
    };
    const auto windows = [](std::string proxyList) {
        platform::SystemProxySettings system;
        system.form = Form::WindowsLists;
        system.proxyList = std::move(proxyList);
        return system;
    };
    const struct {
        const char* what;
        platform::SystemProxySettings system;
        const char* url;
        std::string line;
    } cases[] = {
        {"none named", {}, "http://127.0.0.1:8080/ip", "none"},
        {"the environment's", environment({{"http_proxy", "http://proxy:3128"}}),
         "http://127.0.0.1:8080/ip", "from the environment: http://proxy:3128"},
        {"the environment's, but not for this host",
         environment({{"http_proxy", "proxy:3128"}, {"no_proxy", "127.0.0.1"}}),
         "http://127.0.0.1:8080/ip", "none"},
        {"Windows' for https", windows("http=a:1;https=b:2"),
         "https://127.0.0.1/ip", "from Windows' settings: http://b:2"},
        {"one that cannot be used", environment({{"http_proxy", "socks5://proxy:1080"}}),
         "http://127.0.0.1/ip", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = ProxyInUseLine(c.system, c.url);
        // For an unusable proxy only the start of the line is fixed; the reason behind it is left
        // open and printed if the check fails.
        if (c.line.empty()) {
            EXPECT_TRUE(line.starts_with("unusable: ")) << line;
        } else {
            EXPECT_EQ(line, c.line);
        }
    }
    EXPECT_EQ(LocationNowLine(""), "Not known yet");
    EXPECT_EQ(LocationNowLine("DE, Berlin, Berlin (AS3320 Deutsche Telekom AG)"),
              "DE, Berlin, Berlin (AS3320 Deutsche Telekom AG)");
}

}  // namespace
}  // namespace tovrin::app
