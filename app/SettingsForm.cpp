#include "app/SettingsForm.h"

#include <utility>
#include <variant>

#include "app/AddressServiceUrl.h"
#include "app/CertificatePin.h"
#include "app/ChangeCommand.h"
#include "app/OptInSwitches.h"
#include "app/ServiceHost.h"
#include "base/Exception.h"
#include "base/TextTrim.h"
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
};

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
        } catch (const Exception&) {
            // An unreadable file: every text empty, as a new file would have them.
        }
        const OptIns switches = ReadOptIns(settings);
        values.notifyOnChange = switches.notifyOnChange;
        values.trayIcon = switches.trayIcon;
        values.failuresInTray = switches.failuresInTray;
        values.refreshOnNetworkChange = switches.refreshOnNetworkChange;
        values.showIPv6 = switches.showIPv6;
    }
    values.startAtLogin = platform::StartsAtLogin();
    return values;
}

std::vector<SettingsProblem> CheckSettingsForm(const SettingsFormValues& values) {
    std::vector<SettingsProblem> problems;
    for (const TextValue& text : kTexts) {
        const std::string& value = values.*text.member;
        if (Trim(value).empty()) continue;
        if (IsServiceField(text.field)) {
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
    bool switchChanged = false;
    for (const SwitchValue& value : kSwitches) switchChanged = switchChanged || before.*value.member != after.*value.member;
    if (!texts.empty() || switchChanged) {
        settings::SettingsStore store(settings.file, settings.applicationKey);
        if (!texts.empty()) store.WriteStrings("", texts);
        for (const SwitchValue& value : kSwitches) {
            if (before.*value.member == after.*value.member) continue;
            store.WriteValue("", value.name, settings::DwordData(after.*value.member ? 1 : 0));
        }
    }
    if (before.startAtLogin != after.startAtLogin) platform::SetStartAtLogin(after.startAtLogin);
}

}  // namespace tovrin::app
