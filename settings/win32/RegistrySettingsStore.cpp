// The settings store on Windows: the current user's registry itself.
#include "settings/SettingsStore.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/ScopedHandles.h"
#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "settings/SettingsTestSeam.h"

namespace tovrin::settings {
namespace {

// The program's 8-bit text is Latin-1 (see RegistryText.h): byte b is U+00bb.
std::wstring Wide(std::string_view latin1) {
    std::wstring wide;
    wide.reserve(latin1.size());
    for (const char byte : latin1) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return wide;
}

// Back from UTF-16: a character above U+00FF becomes '?', one per character.
std::string Narrow(std::wstring_view wide) {
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (const wchar_t unit : wide) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    if (const auto utf8 = Utf16LeToUtf8(bytes)) return Utf8ToLatin1(*utf8);
    // A surrogate without its partner: each unit on its own.
    std::string text;
    for (const wchar_t unit : wide) text.push_back(unit <= 0xFF ? static_cast<char>(unit) : kUnrepresentable);
    return text;
}

void Open(platform::OpenKey& key, const std::wstring& path, REGSAM access) {
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, key.Receive()) != ERROR_SUCCESS) {
        *key.Receive() = nullptr;
    }
}

// Opens the key for reading and writing, creating it and the keys above it
// when they are missing.
void Create(platform::OpenKey& key, const std::wstring& path) {
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS, nullptr,
                          key.Receive(), nullptr) != ERROR_SUCCESS) {
        *key.Receive() = nullptr;
    }
}

bool Set(const platform::OpenKey& key, std::string_view name, const RegistryData& data) {
    if (data.bytes.size() > MAXDWORD) return false;
    return ::RegSetValueExW(key.Get(), Wide(name).c_str(), 0, static_cast<DWORD>(data.type),
                            reinterpret_cast<const BYTE*>(data.bytes.data()),
                            static_cast<DWORD>(data.bytes.size())) == ERROR_SUCCESS;
}

}  // namespace

// The program's key under HKEY_CURRENT_USER.
class NativeStore {
public:
    explicit NativeStore(std::string applicationKey) : applicationKey_(std::move(applicationKey)) {}

    // The key's path below HKEY_CURRENT_USER as UTF-16, or none when the
    // section cannot name a key.
    [[nodiscard]] std::optional<std::wstring> KeyPath(std::string_view section) const;

private:
    std::string applicationKey_;  // the program's 8-bit text
};

// There is no file: the registry is the store.
SettingsStore::SettingsStore(std::string /*file*/, std::string applicationKey)
    : native_(std::make_unique<NativeStore>(std::move(applicationKey))) {}
SettingsStore::~SettingsStore() = default;

std::optional<std::wstring> NativeStore::KeyPath(std::string_view section) const {
    std::string path = applicationKey_;
    if (!section.empty()) {
        path += '\\';
        path += section;
    }
    // The same names as the settings file takes: no line breaks or NULs, no
    // empty part.
    if (!IsValidKeyPath(std::string(kCurrentUserRoot) + '\\' + Latin1ToUtf8(path))) return std::nullopt;
    return Wide(path);
}

bool SettingsStore::OpenApplicationKey() {
    const auto path = native_->KeyPath({});
    if (!path) return false;
    platform::OpenKey key;
    Create(key, *path);
    return static_cast<bool>(key);
}

std::optional<RegistryData> SettingsStore::ReadValue(std::string_view section, std::string_view name) const {
    const auto path = native_->KeyPath(section);
    if (!path) return std::nullopt;
    platform::OpenKey key;
    Open(key, *path, KEY_QUERY_VALUE);
    if (!key) return std::nullopt;
    const std::wstring valueName = Wide(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    // Another program may change the value between the two calls: ask again then.
    for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
        // Nothing the program writes comes near the settings file's limit; a
        // larger value is not read into memory.
        if (size > kLargestSettingsFile) throw ERegistryException(FailedToGetDataMessage(name));
        std::string bytes(size, '\0');
        status = ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (status == ERROR_SUCCESS) {
            bytes.resize(size);
            return RegistryData{static_cast<RegistryType>(type), std::move(bytes)};
        }
        if (status == ERROR_MORE_DATA) status = ERROR_SUCCESS;  // size holds the new size
    }
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw ERegistryException(FailedToGetDataMessage(name));
}

void SettingsStore::WriteValue(std::string_view section, std::string_view name, const RegistryData& data) {
    const auto path = native_->KeyPath(section);
    if (!path) throw ERegistryException(FailedToCreateKeyMessage(section));
    if (!IsValidValueName(name)) throw ERegistryException(FailedToSetDataMessage(name));
    platform::OpenKey key;
    Create(key, *path);
    if (!key) throw ERegistryException(FailedToCreateKeyMessage(section));
    if (!Set(key, name, data)) throw ERegistryException(FailedToSetDataMessage(name));
}

void SettingsStore::DeleteValue(std::string_view section, std::string_view name) {
    const auto path = native_->KeyPath(section);
    if (!path || !IsValidValueName(name)) throw ERegistryException(FailedToDeleteMessage(name));
    platform::OpenKey key;
    Open(key, *path, KEY_SET_VALUE);
    if (!key) return;  // no section, so no value
    const LSTATUS status = ::RegDeleteValueW(key.Get(), Wide(name).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) throw ERegistryException(FailedToDeleteMessage(name));
}

void SettingsStore::WriteStrings(std::string_view section, const std::vector<NamedString>& values) {
    if (values.empty()) return;
    const auto path = native_->KeyPath(section);
    if (!path) throw ERegistryException(FailedToCreateKeyMessage(section));
    // A name that cannot be one ends the batch there; a batch that ends
    // before its first value changes nothing, not even the key.
    if (!IsValidValueName(values.front().name)) throw ERegistryException(FailedToSetDataMessage(values.front().name));
    platform::OpenKey key;
    Create(key, *path);
    if (!key) throw ERegistryException(FailedToCreateKeyMessage(section));
    for (const NamedString& value : values) {
        if (!IsValidValueName(value.name) ||
            !Set(key, value.name, RegistryData{RegistryType::String, Latin1ToRegistryString(value.value)})) {
            throw ERegistryException(FailedToSetDataMessage(value.name));
        }
    }
}

bool ForTesting::StoreProbe::KeyExists(const SettingsStore& store, std::string_view section) {
    const auto path = store.native_->KeyPath(section);
    if (!path) return false;
    platform::OpenKey key;
    Open(key, *path, KEY_QUERY_VALUE);
    return static_cast<bool>(key);
}

std::vector<std::string> ForTesting::StoreProbe::ValueNames(const SettingsStore& store, std::string_view section) {
    std::vector<std::string> names;
    const auto path = store.native_->KeyPath(section);
    if (!path) return names;
    platform::OpenKey key;
    Open(key, *path, KEY_QUERY_VALUE);
    if (!key) return names;
    DWORD longest = 0;
    if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return names;
    }
    std::wstring name(longest + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS status =
            ::RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA && name.size() < 32768) {
            // A longer name came in since: the longest possible is 16383 characters.
            name.assign(32768, L'\0');
            --index;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        names.push_back(Narrow(std::wstring_view(name.data(), length)));
    }
    return names;
}

}  // namespace tovrin::settings
