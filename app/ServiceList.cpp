/*
 * Turns a stored multi-line value into the services a refresh may ask, and lines back into such a
 * value. ListedServices reads the value, MultiStringLines decodes it, and ReadServiceList sorts
 * usable lines from the rest. Of the two ListedServices, the one given an open store lets file
 * failures out, while the one that opens the store itself answers them with an empty list.
 */
#include "app/ServiceList.h"

#include <variant>

#include "app/AddressServiceUrl.h"
#include "base/TextTrim.h"
#include "settings/MultiStringText.h"
#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "settings/SettingsStore.h"

namespace tovrin::app {

std::optional<std::vector<std::string>> MultiStringLines(const settings::RegistryData& data) {
    if (data.type != settings::RegistryType::MultiString) return std::nullopt;
    // Lines beyond what a list can use are not read: unusable ones may come
    // first, so a few times the bound, not the bound itself.
    return settings::MultiStringToLatin1Lines(data.bytes, kMostListedServices * 16);
}

settings::RegistryData MultiStringData(const std::vector<std::string>& lines) {
    std::vector<std::string> written;
    for (const std::string& line : lines) {
        if (!line.empty()) written.push_back(line);
    }
    return {settings::RegistryType::MultiString, settings::Latin1LinesToMultiString(written)};
}

ServiceListReading ReadServiceList(const std::vector<std::string>& lines) {
    ServiceListReading reading;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = Trim(lines[index]);
        if (line.empty()) continue;
        const std::string named = "Line " + std::to_string(index + 1);
        // Measured after the blanks are cut and before parsing, so an overlong line never reaches
        // ReadAddressService.
        if (line.size() > kLongestServiceLine) {
            reading.leftOut.push_back(named + " is longer than " + std::to_string(kLongestServiceLine) + " characters");
            continue;
        }
        const auto service = ReadAddressService(line);
        if (const auto* refused = std::get_if<NotAnAddressService>(&service)) {
            reading.leftOut.push_back(named + " is not an address service: " + refused->reason);
            continue;
        }
        // Checked last, so that unusable lines use up no place and still get their own reason when
        // the list is full. The 17th usable service is the first one left out here.
        if (reading.services.size() == kMostListedServices) {
            reading.leftOut.push_back(named + " is past the first " + std::to_string(kMostListedServices) +
                                      " services, which are all that are asked");
            continue;
        }
        reading.services.emplace_back(line);
    }
    return reading;
}

std::vector<std::string> ListedServices(const settings::SettingsStore& store, std::string_view valueName) {
    try {
        const auto data = store.ReadValue("", valueName);
        if (!data) return {};
        const auto lines = MultiStringLines(*data);
        if (!lines) return {};
        return ReadServiceList(*lines).services;
    } catch (const settings::ESettingsFileDamaged&) {
        // A file failure must not end as an empty list: ServiceHostFrom would then clear the list
        // it remembers instead of falling back on it.
        throw;
    } catch (const settings::ESettingsFileUnreadable&) {
        throw;
    } catch (const settings::ERegistryException&) {
        // A value too large to be a list (the registry's own limit).
        return {};
    }
}

std::vector<std::string> ListedServices(const SettingsLocation& settings, std::string_view valueName) {
    try {
        return ListedServices(settings::SettingsStore(settings.file, settings.applicationKey), valueName);
    } catch (const settings::ERegistryException&) {
        return {};
    }
}

}  // namespace tovrin::app
