// The string values of the store, on every platform: text over the typed
// values each platform's store reads and writes.
#include <string>
#include <string_view>
#include <utility>

#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"

namespace tovrin::settings {

std::string SettingsStore::ReadString(std::string_view section, std::string_view name,
                                      std::string_view defaultValue) const {
    const auto data = ReadValue(section, name);
    // The default stands in for a missing value only; a value of the wrong type or with broken
    // data raises instead.
    if (!data) return std::string(defaultValue);
    if (data->type != RegistryType::String && data->type != RegistryType::ExpandString) {
        throw ERegistryException(InvalidDataTypeMessage(name));
    }
    // Data of no bytes at all reads as empty text, not as the default.
    auto text = RegistryStringToLatin1(data->bytes);
    if (!text) throw ERegistryException(FailedToGetDataMessage(name));
    return std::move(*text);
}

void ForTesting::StoreProbe::WriteString(SettingsStore& store, std::string_view section, std::string_view name,
                                         std::string_view value) {
    // The conversion adds the terminating NUL to the data. A NUL inside `value` is stored too, but
    // ReadString stops at the first one, so "a\0b" reads back as "a".
    store.WriteValue(section, name, RegistryData{RegistryType::String, Latin1ToRegistryString(value)});
}

}  // namespace tovrin::settings
