/*
 * Reads the settings window's values from the store, checks them as typed in, and writes back what
 * differs. The tables kTexts and kSwitches tie a stored value's name to its member of
 * SettingsFormValues, so that reading, writing and comparing walk the same rows. A caller keeps
 * what ReadSettingsForm gave as `before`; the edited copy goes through CheckSettingsForm and then,
 * beside `before`, into WriteChangedSettings. A family's services sit either in one text or in a
 * list of lines, and ServiceList and SetServiceList hide which of the two it is.
 */
#include "app/SettingsForm.h"

#include <array>
#include <utility>
#include <variant>

#include "app/AddressServiceUrl.h"
#include "app/CertificatePin.h"
#include "app/ChangeCommand.h"
#include "app/OptInSwitches.h"
#include "app/ServiceHost.h"
#include "app/ServiceList.h"
#include "base/Exception.h"
#include "base/TextTrim.h"
#include "net/ProxyChoice.h"
#include "net/UrlParts.h"
#include "platform/DetachedProcess.h"
#include "platform/StartAtLogin.h"
#include "settings/SettingsStore.h"

namespace tovrin::app {
namespace {

// A text value as the store holds it; empty when it is missing, of another
// type, or the file cannot be read: the window then offers to write it anew.
std::string ReadText(const settings::SettingsStore& store, std::string_view name) {
    try {
        return store.ReadString("", name, "");
    } catch (const Exception&) {
        // `before` then holds an empty text as well, so a field left empty counts as unchanged and
        // WriteChangedSettings does not touch the stored value.
        return {};
    }
}

struct TextValue {
    SettingsField field;
    std::string_view name;
    std::string SettingsFormValues::*member;
};

// The order of the rows is the order in which CheckSettingsForm reports problems. For the two
// service fields a row reads and writes the single text, while the check takes the family's whole
// list.
constexpr TextValue kTexts[] = {
    {SettingsField::ServiceHost, kServiceHostValue, &SettingsFormValues::serviceHost},
    {SettingsField::ServiceCertSha256, kServiceCertSha256Value, &SettingsFormValues::serviceCertSha256},
    {SettingsField::ServiceHost6, kServiceHost6Value, &SettingsFormValues::serviceHost6},
    {SettingsField::ServiceCert6Sha256, kServiceCert6Sha256Value, &SettingsFormValues::serviceCert6Sha256},
    {SettingsField::OnChangeCommand, kOnChangeCommandValue, &SettingsFormValues::onChangeCommand},
    {SettingsField::LocationService, kLocationServiceValue, &SettingsFormValues::locationService},
};

struct SwitchValue {
    std::string_view name;
    bool SettingsFormValues::*member;
    bool OptIns::*optIn;
};

// A switch needs its row here to be read, compared, written and carried over by WithFormSwitches.
// startAtLogin has none, because it is the system's and goes through platform calls instead.
constexpr SwitchValue kSwitches[] = {
    {kNotifyOnChangeValue, &SettingsFormValues::notifyOnChange, &OptIns::notifyOnChange},
    {kTrayIconValue, &SettingsFormValues::trayIcon, &OptIns::trayIcon},
    {kFailuresInTrayValue, &SettingsFormValues::failuresInTray, &OptIns::failuresInTray},
    {kRefreshOnNetworkChangeValue, &SettingsFormValues::refreshOnNetworkChange, &OptIns::refreshOnNetworkChange},
    {kShowIPv6Value, &SettingsFormValues::showIPv6, &OptIns::showIPv6},
    {kKeepHistoryValue, &SettingsFormValues::keepHistory, &OptIns::keepHistory},
    {kServicesMustAgreeValue, &SettingsFormValues::servicesMustAgree, &OptIns::servicesMustAgree},
    {kShowLocationValue, &SettingsFormValues::showLocation, &OptIns::showLocation},
    {kUseSystemProxyValue, &SettingsFormValues::useSystemProxy, &OptIns::useSystemProxy},
};

// The ServiceHosts lines; none when the value is missing, of another type
// or damaged, as a new file would have it.
std::vector<std::string> ReadLines(const settings::SettingsStore& store, std::string_view name) {
    try {
        const auto data = store.ReadValue("", name);
        if (!data) return {};
        auto lines = MultiStringLines(*data).value_or(std::vector<std::string>{});
        // The surplus lines stay in the store while the list is unedited, since `before` and
        // `after` are both cut alike. Once the list is changed, the shorter one replaces them.
        if (lines.size() > kMostServices) lines.resize(kMostServices);
        return lines;
    } catch (const Exception&) {
        return {};
    }
}

// Why `value` is no URL a location can be asked of; none when it is one.
std::optional<std::string> NotALocationService(std::string_view value) {
    const std::string_view url = Trim(value);
    if (!StartsWithIgnoringCase(url, "http://") && !StartsWithIgnoringCase(url, "https://")) {
        return "it must begin with http:// or https://";
    }
    for (const char c : url) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
        // non-ASCII letter would count as a blank.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') return "it must not hold blanks or control characters";
    }
    try {
        // Whatever SplitUrl raises as an Exception is put down to the port, the scheme and the
        // blanks having been checked before.
        if (net::SplitUrl(url).host.empty()) return "it names no host";
    } catch (const Exception&) {
        return "the port must be a number from 1 to 65535";
    }
    return std::nullopt;
}

// Where each family's list is held.
struct FamilyValues {
    SettingsField field;
    std::string SettingsFormValues::*single;
    std::vector<std::string> SettingsFormValues::*list;
    std::string_view listName;
    // Before the entry's number in what is wrong with it.
    std::string_view entryWord;
};

// The entries are static, so the reference stays valid after the return and callers may keep it.
const FamilyValues& Of(ServiceFamily family) {
    static constexpr FamilyValues kIPv4{SettingsField::ServiceHost, &SettingsFormValues::serviceHost,
                                        &SettingsFormValues::serviceHosts, kServiceHostsValue, "Service "};
    static constexpr FamilyValues kIPv6{SettingsField::ServiceHost6, &SettingsFormValues::serviceHost6,
                                        &SettingsFormValues::serviceHosts6, kServiceHosts6Value, "IPv6 service "};
    return family == ServiceFamily::IPv6 ? kIPv6 : kIPv4;
}

void CheckServiceList(const SettingsFormValues& values, ServiceFamily family, std::vector<SettingsProblem>& problems) {
    const FamilyValues& of = Of(family);
    const std::vector<std::string> list = ServiceList(values, family);
    // The entry given is the index of the first one too many, as entries count from 0. The loop
    // below stops at the same bound, so surplus entries get this one message and none of their
    // own.
    if (list.size() > kMostServices) {
        problems.push_back({of.field, "At most " + std::to_string(kMostServices) + " services can be listed.",
                            kMostServices});
    }
    for (std::size_t entry = 0; entry < list.size() && entry < kMostServices; ++entry) {
        // One entry may be empty: the built-in service. In a list, each must name one.
        if (list.size() == 1 && Trim(list[entry]).empty()) continue;
        const auto reading = ReadAddressService(list[entry]);
        if (const auto* refused = std::get_if<NotAnAddressService>(&reading)) {
            // The number shown counts from 1 while `entry` counts from 0: a bad entry 2 of a
            // longer IPv6 list reads "IPv6 service 3: Not an address service: ...". A lone entry
            // needs no number.
            const std::string which =
                list.size() == 1 ? "" : std::string(of.entryWord) + std::to_string(entry + 1) + ": ";
            problems.push_back({of.field, which + "Not an address service: " + refused->reason + ".", entry});
        }
    }
}

}  // namespace

SettingsFormValues ReadSettingsForm(const std::optional<SettingsLocation>& settings) {
    SettingsFormValues values;
    if (settings) {
        // ReadText and ReadLines catch an Exception themselves, so one bad value does not empty
        // the others; what this catches is the store failing to open.
        try {
            const settings::SettingsStore store(settings->file, settings->applicationKey);
            for (const TextValue& text : kTexts) values.*text.member = ReadText(store, text.name);
            values.serviceHosts = ReadLines(store, kServiceHostsValue);
            values.serviceHosts6 = ReadLines(store, kServiceHosts6Value);
        } catch (const Exception&) {
            // An unreadable file: every text empty, as a new file would have them.
        }
        // Read apart from the texts, outside the try, so a store that failed to open above does
        // not skip the switches.
        const OptIns switches = ReadOptIns(settings);
        for (const SwitchValue& value : kSwitches) values.*value.member = switches.*value.optIn;
    }
    // Asked even without `settings`, as it does not come from the store.
    values.startAtLogin = platform::StartsAtLogin();
    return values;
}

std::vector<SettingsProblem> CheckSettingsForm(const SettingsFormValues& values) {
    std::vector<SettingsProblem> problems;
    for (const TextValue& text : kTexts) {
        const std::string& value = values.*text.member;
        // This comes before the test for an empty value, because the single text may be empty
        // while the list has lines. When the list has lines, the single text is not checked at
        // all, since ServiceList does not return it.
        if (text.field == SettingsField::ServiceHost || text.field == SettingsField::ServiceHost6) {
            CheckServiceList(values,
                             text.field == SettingsField::ServiceHost6 ? ServiceFamily::IPv6 : ServiceFamily::IPv4,
                             problems);
            continue;
        }
        if (Trim(value).empty()) continue;
        if (text.field == SettingsField::LocationService) {
            if (const auto reason = NotALocationService(value)) {
                problems.push_back({text.field, "Not a location service: " + *reason + "."});
            }
        } else if (text.field == SettingsField::OnChangeCommand) {
            // Split as a start would split it; whether the program is there only "Run now" tells.
            try {
                if (const auto problem = platform::CommandLineProblem(value)) {
                    problems.push_back({text.field, "Not a command: " + *problem + "."});
                }
            } catch (const Exception& e) {
                problems.push_back({text.field, e.Message()});
            }
        } else {
            // The parsed pin is dropped: a pin that cannot be used shows itself by raising, and
            // the exception's message becomes the problem.
            try {
                (void)ParseCertificatePin(value, text.name);
            } catch (const Exception& e) {
                problems.push_back({text.field, e.Message()});
            }
        }
    }
    return problems;
}

// The store is written before the start at login is set, so when the store raises, the system's
// setting is left as it was.
void WriteChangedSettings(const SettingsLocation& settings, const SettingsFormValues& before,
                          const SettingsFormValues& after) {
    std::vector<settings::NamedString> texts;
    for (const TextValue& text : kTexts) {
        if (before.*text.member != after.*text.member) texts.push_back({std::string(text.name), after.*text.member});
    }
    // Beside the texts: the lists of services and the switches.
    constexpr std::array kFamilies{ServiceFamily::IPv4, ServiceFamily::IPv6};
    bool otherChanged = false;
    for (const ServiceFamily family : kFamilies) {
        otherChanged = otherChanged || before.*Of(family).list != after.*Of(family).list;
    }
    for (const SwitchValue& value : kSwitches) otherChanged = otherChanged || before.*value.member != after.*value.member;
    // The store is not even opened when nothing but startAtLogin differs.
    if (!texts.empty() || otherChanged) {
        settings::SettingsStore store(settings.file, settings.applicationKey);
        if (!texts.empty()) store.WriteStrings("", texts);
        for (const ServiceFamily family : kFamilies) {
            const FamilyValues& of = Of(family);
            if (before.*of.list == after.*of.list) continue;
            // An emptied list has to be deleted, or its old lines would win over the single text
            // at the next read. Going from two services to one, SetServiceList moves the one left
            // to the single text and clears the list: the text is written above if it changed, and
            // the list's value goes here.
            if ((after.*of.list).empty()) {
                store.DeleteValue("", of.listName);
            } else {
                store.WriteValue("", of.listName, MultiStringData(after.*of.list));
            }
        }
        for (const SwitchValue& value : kSwitches) {
            if (before.*value.member == after.*value.member) continue;
            store.WriteValue("", value.name, settings::DwordData(after.*value.member ? 1 : 0));
        }
    }
    if (before.startAtLogin != after.startAtLogin) platform::SetStartAtLogin(after.startAtLogin);
}

std::optional<ServiceFamily> FamilyOf(SettingsField field) {
    switch (field) {
        case SettingsField::ServiceHost:
        case SettingsField::ServiceCertSha256:
            return ServiceFamily::IPv4;
        case SettingsField::ServiceHost6:
        case SettingsField::ServiceCert6Sha256:
            return ServiceFamily::IPv6;
        default:
            return std::nullopt;
    }
}

std::vector<std::string> ServiceList(const SettingsFormValues& values, ServiceFamily family) {
    const FamilyValues& of = Of(family);
    // The result has at least one entry: with no lines it is the single text, which may be empty
    // and then means the built-in service.
    if (!(values.*of.list).empty()) return values.*of.list;
    return {values.*of.single};
}

void SetServiceList(SettingsFormValues& values, std::vector<std::string> list, ServiceFamily family) {
    if (list.empty()) list.emplace_back();
    // Keeps a stored list of just one line where it is. Without this, {"a"} in serviceHosts would
    // move to serviceHost, and a window in which nothing was edited would have changes to write.
    if (list == ServiceList(values, family)) return;
    const FamilyValues& of = Of(family);
    if (list.size() == 1) {
        values.*of.single = std::move(list.front());
        (values.*of.list).clear();
    } else {
        // The single text keeps its old value but is out of sight while the list has lines. The
        // number of entries is not limited here; CheckSettingsForm reports too many.
        values.*of.list = std::move(list);
    }
}

std::string LocationNowLine(std::string_view locationNow) {
    // A text of blanks alone counts as none; any other is returned untrimmed.
    if (Trim(locationNow).empty()) return "Not known yet";
    return std::string(locationNow);
}

std::string ProxyInUseLine(const platform::SystemProxySettings& system, std::string_view url) {
    try {
        const std::optional<net::ProxyServer> proxy = net::ProxyFor(system, url);
        if (!proxy) return "none";
        const std::string name = "http://" + proxy->Name();
        // Any form but Environment is worded as Windows' settings, so a new form would need its
        // own words here.
        return system.form == platform::SystemProxySettings::Form::Environment ? "from the environment: " + name
                                                                                : "from Windows' settings: " + name;
    } catch (const Exception& e) {
        return "unusable: " + e.Message();
    }
}

std::string ProxyInUseLineFor(const std::vector<std::string>& services, const std::string& builtInService) {
    // Only the first entry counts, even if later ones are filled in. A blank first entry means the
    // built-in service, and when that is empty too there is no page to find a proxy for.
    const std::string first = services.empty() ? std::string() : std::string(Trim(services.front()));
    const std::string service = first.empty() ? builtInService : first;
    if (service.empty()) return "not known: no service is typed in";
    const auto reading = ReadAddressService(service);
    if (const auto* url = std::get_if<AddressServiceUrl>(&reading)) {
        return ProxyInUseLine(platform::ReadSystemProxy(url->url), url->url);
    }
    return "not known: the first service is not an address service";
}

OptIns WithFormSwitches(OptIns switches, const SettingsFormValues& values) {
    // The reverse of the loop in ReadSettingsForm; a member of OptIns without a row in kSwitches
    // keeps the value it came with.
    for (const SwitchValue& value : kSwitches) switches.*value.optIn = values.*value.member;
    return switches;
}

}  // namespace tovrin::app
