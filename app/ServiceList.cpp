#include "app/ServiceList.h"

#include <variant>

#include "app/AddressServiceUrl.h"
#include "base/TextTrim.h"
#include "base/Utf16.h"
#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "settings/SettingsStore.h"

namespace tovrin::app {

std::optional<std::vector<std::string>> MultiStringLines(const settings::RegistryData& data) {
    if (data.type != settings::RegistryType::MultiString || data.bytes.size() % 2 != 0) return std::nullopt;
    std::vector<std::string> lines;
    const std::string_view bytes = data.bytes;
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < bytes.size(); offset += 2) {
        if (Utf16LeUnitAt(bytes, offset) != 0) continue;
        // Two NULs in a row end the list; whatever follows them is not part of it.
        if (offset == start) return lines;
        auto line = settings::RegistryStringToLatin1(bytes.substr(start, offset - start));
        if (!line) return std::nullopt;
        lines.push_back(std::move(*line));
        start = offset + 2;
    }
    // Data written without its final NULs still holds its last line.
    if (start < bytes.size()) {
        auto line = settings::RegistryStringToLatin1(bytes.substr(start));
        if (!line) return std::nullopt;
        lines.push_back(std::move(*line));
    }
    return lines;
}

settings::RegistryData MultiStringData(const std::vector<std::string>& lines) {
    settings::RegistryData data{settings::RegistryType::MultiString, {}};
    for (const std::string& line : lines) {
        if (!line.empty()) data.bytes += settings::Latin1ToRegistryString(line);
    }
    data.bytes += std::string(2, '\0');
    return data;
}

ServiceListReading ReadServiceList(const std::vector<std::string>& lines) {
    ServiceListReading reading;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = Trim(lines[index]);
        if (line.empty()) continue;
        const std::string named = "Line " + std::to_string(index + 1);
        if (line.size() > kLongestServiceLine) {
            reading.leftOut.push_back(named + " is longer than " + std::to_string(kLongestServiceLine) + " characters");
            continue;
        }
        const auto service = ReadAddressService(line);
        if (const auto* refused = std::get_if<NotAnAddressService>(&service)) {
            reading.leftOut.push_back(named + " is not an address service: " + refused->reason);
            continue;
        }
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
