#include "app/SettingsForm.h"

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
        return {};
    }
}

struct TextValue {
    SettingsField field;
    std::string_view name;
    std::string SettingsFormValues::*member;
};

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
};

constexpr SwitchValue kSwitches[] = {
    {kNotifyOnChangeValue, &SettingsFormValues::notifyOnChange},
    {kTrayIconValue, &SettingsFormValues::trayIcon},
    {kFailuresInTrayValue, &SettingsFormValues::failuresInTray},
    {kRefreshOnNetworkChangeValue, &SettingsFormValues::refreshOnNetworkChange},
    {kShowIPv6Value, &SettingsFormValues::showIPv6},
    {kKeepHistoryValue, &SettingsFormValues::keepHistory},
    {kServicesMustAgreeValue, &SettingsFormValues::servicesMustAgree},
    {kShowLocationValue, &SettingsFormValues::showLocation},
    {kUseSystemProxyValue, &SettingsFormValues::useSystemProxy},
};

// The ServiceHosts lines; none when the value is missing, of another type
// or damaged, as a new file would have it.
std::vector<std::string> ReadLines(const settings::SettingsStore& store, std::string_view name) {
    try {
        const auto data = store.ReadValue("", name);
        if (!data) return {};
        auto lines = MultiStringLines(*data).value_or(std::vector<std::string>{});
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
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') return "it must not hold blanks or control characters";
    }
    try {
        if (net::SplitUrl(url).host.empty()) return "it names no host";
    } catch (const Exception&) {
        return "the port must be a number from 1 to 65535";
    }
    return std::nullopt;
}

void CheckServiceList(const SettingsFormValues& values, std::vector<SettingsProblem>& problems) {
    const std::vector<std::string> list = ServiceList(values);
    if (list.size() > kMostServices) {
        problems.push_back({SettingsField::ServiceHost,
                            "At most " + std::to_string(kMostServices) + " services can be listed.", kMostServices});
    }
    for (std::size_t entry = 0; entry < list.size() && entry < kMostServices; ++entry) {
        // One entry may be empty: the built-in service. In a list, each must name one.
        if (list.size() == 1 && Trim(list[entry]).empty()) continue;
        const auto reading = ReadAddressService(list[entry]);
        if (const auto* refused = std::get_if<NotAnAddressService>(&reading)) {
            const std::string which = list.size() == 1 ? "" : "Service " + std::to_string(entry + 1) + ": ";
            problems.push_back({SettingsField::ServiceHost, which + "Not an address service: " + refused->reason + ".", entry});
        }
    }
}

bool IsServiceField(SettingsField field) {
    return field == SettingsField::ServiceHost || field == SettingsField::ServiceHost6;
}

}  // namespace

SettingsFormValues ReadSettingsForm(const std::optional<SettingsLocation>& settings) {
    SettingsFormValues values;
    if (settings) {
        try {
            const settings::SettingsStore store(settings->file, settings->applicationKey);
            for (const TextValue& text : kTexts) values.*text.member = ReadText(store, text.name);
            values.serviceHosts = ReadLines(store, kServiceHostsValue);
        } catch (const Exception&) {
            // An unreadable file: every text empty, as a new file would have them.
        }
        const OptIns switches = ReadOptIns(settings);
        values.notifyOnChange = switches.notifyOnChange;
        values.trayIcon = switches.trayIcon;
        values.failuresInTray = switches.failuresInTray;
        values.refreshOnNetworkChange = switches.refreshOnNetworkChange;
        values.showIPv6 = switches.showIPv6;
        values.keepHistory = switches.keepHistory;
        values.servicesMustAgree = switches.servicesMustAgree;
        values.showLocation = switches.showLocation;
        values.useSystemProxy = switches.useSystemProxy;
    }
    values.startAtLogin = platform::StartsAtLogin();
    return values;
}

std::vector<SettingsProblem> CheckSettingsForm(const SettingsFormValues& values) {
    std::vector<SettingsProblem> problems;
    for (const TextValue& text : kTexts) {
        const std::string& value = values.*text.member;
        if (text.field == SettingsField::ServiceHost) {
            CheckServiceList(values, problems);
            continue;
        }
        if (Trim(value).empty()) continue;
        if (text.field == SettingsField::LocationService) {
            if (const auto reason = NotALocationService(value)) {
                problems.push_back({text.field, "Not a location service: " + *reason + "."});
            }
        } else if (IsServiceField(text.field)) {
            const auto reading = ReadAddressService(value);
            if (const auto* refused = std::get_if<NotAnAddressService>(&reading)) {
                problems.push_back({text.field, "Not an address service: " + refused->reason + "."});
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
            try {
                (void)ParseCertificatePin(value, text.name);
            } catch (const Exception& e) {
                problems.push_back({text.field, e.Message()});
            }
        }
    }
    return problems;
}

void WriteChangedSettings(const SettingsLocation& settings, const SettingsFormValues& before,
                          const SettingsFormValues& after) {
    std::vector<settings::NamedString> texts;
    for (const TextValue& text : kTexts) {
        if (before.*text.member != after.*text.member) texts.push_back({std::string(text.name), after.*text.member});
    }
    // Beside the texts: the list of services and the switches.
    bool otherChanged = before.serviceHosts != after.serviceHosts;
    for (const SwitchValue& value : kSwitches) otherChanged = otherChanged || before.*value.member != after.*value.member;
    if (!texts.empty() || otherChanged) {
        settings::SettingsStore store(settings.file, settings.applicationKey);
        if (!texts.empty()) store.WriteStrings("", texts);
        if (before.serviceHosts != after.serviceHosts) {
            if (after.serviceHosts.empty()) {
                store.DeleteValue("", kServiceHostsValue);
            } else {
                store.WriteValue("", kServiceHostsValue, MultiStringData(after.serviceHosts));
            }
        }
        for (const SwitchValue& value : kSwitches) {
            if (before.*value.member == after.*value.member) continue;
            store.WriteValue("", value.name, settings::DwordData(after.*value.member ? 1 : 0));
        }
    }
    if (before.startAtLogin != after.startAtLogin) platform::SetStartAtLogin(after.startAtLogin);
}

std::vector<std::string> ServiceList(const SettingsFormValues& values) {
    if (!values.serviceHosts.empty()) return values.serviceHosts;
    return {values.serviceHost};
}

void SetServiceList(SettingsFormValues& values, std::vector<std::string> list) {
    if (list.empty()) list.emplace_back();
    if (list == ServiceList(values)) return;
    if (list.size() == 1) {
        values.serviceHost = std::move(list.front());
        values.serviceHosts.clear();
    } else {
        values.serviceHosts = std::move(list);
    }
}

std::string LocationNowLine(std::string_view locationNow) {
    if (Trim(locationNow).empty()) return "Not known yet";
    return std::string(locationNow);
}

std::string ProxyInUseLine(const platform::SystemProxySettings& system, std::string_view url) {
    try {
        const std::optional<net::ProxyServer> proxy = net::ProxyFor(system, url);
        if (!proxy) return "none";
        const std::string name = "http://" + proxy->Name();
        return system.form == platform::SystemProxySettings::Form::Environment ? "from the environment: " + name
                                                                                : "from Windows' settings: " + name;
    } catch (const Exception& e) {
        return "unusable: " + e.Message();
    }
}

}  // namespace tovrin::app
