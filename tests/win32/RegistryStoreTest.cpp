// The settings store over the real registry of a Wine prefix: what only the
// registry has. What every store must do alike, the same on the settings file,
// is SettingsStoreContractTest. Each test works under a key of its own below
// HKEY_CURRENT_USER\Software and removes it afterwards.
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "tests/support/RaisedBy.h"

namespace tovrin::settings {
namespace {

using test::Raised;
using test::RaisedBy;

Raised RegistryError(std::string message) { return {"ERegistryException", std::move(message)}; }

std::wstring Wide(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

class RegistryStoreTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        applicationKey_ = "Software\\tovrin-test-" + std::to_string(::GetCurrentProcessId()) + "-" + test->name();
        Remove();
    }
    void TearDown() override { Remove(); }

    [[nodiscard]] SettingsStore Store() const { return SettingsStore({}, applicationKey_); }

    // Sets a value with the registry functions themselves, with any type and bytes.
    void SetRaw(std::string_view section, const wchar_t* name, DWORD type, const std::string& bytes) const {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(Path(section)).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }

    [[nodiscard]] std::string Path(std::string_view section) const {
        return section.empty() ? applicationKey_ : applicationKey_ + "\\" + std::string(section);
    }

    std::string applicationKey_;

private:
    void Remove() const { ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(applicationKey_).c_str()); }
};

// The program's 8-bit text, Latin-1, is what Windows holds as UTF-16, names
// and values alike, with the NUL that ends a REG_SZ.
TEST_F(RegistryStoreTest, AStringIsHeldAsUtf16WithItsNul) {
    Store().WriteValue("TForm1", "N\xE9\xFF", {RegistryType::String, Latin1ToRegistryString("Latin-1 name")});

    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Path("TForm1")).c_str(), 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    wchar_t text[16] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    EXPECT_EQ(::RegQueryValueExW(key, L"N\u00E9\u00FF", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(text), L"Latin-1 name");
    EXPECT_EQ(size, sizeof(L"Latin-1 name"));
}

TEST_F(RegistryStoreTest, AValueLargerThanTheSettingsFileCouldHoldIsNotRead) {
    SetRaw("TForm1", L"Huge", REG_SZ, std::string(kLargestSettingsFile + 2, 'a'));
    EXPECT_EQ(RaisedBy([&] { (void)Store().ReadString("TForm1", "Huge", "d"); }),
              RegistryError("Failed to get data for 'Huge'"));
}

}  // namespace
}  // namespace tovrin::settings
