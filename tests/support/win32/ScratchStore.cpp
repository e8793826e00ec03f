// A key of the test's own in the current user's registry, set with the
// registry functions themselves.
#include "tests/support/ScratchStore.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

namespace tovrin::test {
namespace {

// The program's 8-bit text is Latin-1: byte b is U+00bb.
std::wstring Wide(std::string_view latin1) {
    std::wstring wide;
    for (const char byte : latin1) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return wide;
}

// A key no other store of this run, nor of a run beside it, uses: the process
// and a count, and the test's name for whoever finds one left behind.
std::string FreshApplicationKey() {
    static std::atomic<int> made{0};
    std::string key = "Software\\tovrin-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                      std::to_string(++made);
    if (const auto* test = testing::UnitTest::GetInstance()->current_test_info()) {
        key += std::string("-") + test->name();
    }
    return key;
}

}  // namespace

struct ScratchStore::Native {
    std::string applicationKey = FreshApplicationKey();

    void Remove() const { ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(applicationKey).c_str()); }
};

ScratchStore::ScratchStore() : native_(std::make_unique<Native>()) { native_->Remove(); }
ScratchStore::~ScratchStore() { native_->Remove(); }

settings::SettingsStore ScratchStore::Store() const { return settings::SettingsStore({}, native_->applicationKey); }

std::string ScratchStore::File() const { return {}; }
std::string ScratchStore::ApplicationKey() const { return native_->applicationKey; }

void ScratchStore::Plant(std::string_view section, std::string_view name, const settings::RegistryData& data) const {
    std::string path = native_->applicationKey;
    if (!section.empty()) path += "\\" + std::string(section);
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(key, Wide(name).c_str(), 0, static_cast<DWORD>(data.type),
                               reinterpret_cast<const BYTE*>(data.bytes.data()), static_cast<DWORD>(data.bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

bool ScratchStore::AnythingStored() const {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(native_->applicationKey).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

}  // namespace tovrin::test
