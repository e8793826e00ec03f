// The settings store over the real registry of a Wine prefix: what is written
// is what Windows holds, and what Windows holds is read back, with the same
// messages as the settings file gives on Linux. Each test works under a key of
// its own below HKEY_CURRENT_USER\Software and removes it afterwards.
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/UnderWine.h"

namespace tovrin::settings {
namespace {

using namespace std::string_literals;
using ForTesting::StoreProbe;

using test::Raised;
using test::RaisedBy;
using test::UnderWine;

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

    // Whether the key below the application key exists, asked of Windows directly.
    [[nodiscard]] bool WindowsHasKey(std::string_view section) const {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Path(section)).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        ::RegCloseKey(key);
        return true;
    }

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

TEST_F(RegistryStoreTest, MissingKeySectionOrValueGivesTheDefaultAndCreatesNothing) {
    const SettingsStore store = Store();
    const auto expectDefault = [&] {
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "5");
        EXPECT_EQ(store.ReadValue("TForm1", "OkresE_Text"), std::nullopt);
    };
    {
        SCOPED_TRACE("no application key");
        expectDefault();
        EXPECT_TRUE(StoreProbe::ValueNames(store, "TForm1").empty());
        EXPECT_FALSE(WindowsHasKey(""));
    }
    {
        SCOPED_TRACE("the key without the section");
        SetRaw("", L"Other", REG_SZ, Latin1ToRegistryString("x"));
        expectDefault();
        EXPECT_TRUE(StoreProbe::ValueNames(store, "TForm1").empty());
        EXPECT_FALSE(WindowsHasKey("TForm1"));
    }
    {
        SCOPED_TRACE("the section without the value");
        SetRaw("TForm1", L"Flags", REG_SZ, Latin1ToRegistryString("0"));
        expectDefault();
    }
}

TEST_F(RegistryStoreTest, OpeningCreatesTheApplicationKeyEmpty) {
    SettingsStore store = Store();
    EXPECT_FALSE(StoreProbe::KeyExists(store, ""));
    EXPECT_TRUE(store.OpenApplicationKey());
    EXPECT_TRUE(WindowsHasKey(""));
    EXPECT_TRUE(StoreProbe::KeyExists(store, ""));
    EXPECT_FALSE(StoreProbe::KeyExists(store, "TForm1"));
    EXPECT_TRUE(StoreProbe::ValueNames(store, "").empty());
    // Again: the key and what it holds are left alone.
    StoreProbe::WriteString(store, "", "ServiceHost", "example.org");
    EXPECT_TRUE(Store().OpenApplicationKey());
    EXPECT_EQ(Store().ReadString("", "ServiceHost", ""), "example.org");
}

TEST_F(RegistryStoreTest, EveryTypeRoundTripsThroughTheRegistry) {
    const struct {
        const char* name;
        RegistryData data;
    } cases[] = {
        {"Text", {RegistryType::String, Latin1ToRegistryString("a\\b\"c\" \xE9\xFF\x01")}},
        {"Lines", {RegistryType::String, Latin1ToRegistryString("one\r\ntwo\0three"s)}},
        {"Empty", {RegistryType::String, Latin1ToRegistryString("")}},
        {"Flags", DwordData(0xDEADBEEF)},
        {"Path", {RegistryType::ExpandString, Latin1ToRegistryString("%HOME%\\x")}},
        {"Blob", {RegistryType::Binary, "\x00\xFF\x10"s}},
        {"Nothing", {RegistryType::Binary, ""}},
        {"List", {RegistryType::MultiString, "a\0\0\0b\0\0\0\0\0"s}},
        {"Big", {RegistryType::Qword, "\x01\x02\x03\x04\x05\x06\x07\x08"s}},
        {"Odd", {static_cast<RegistryType>(0x12345678), "\x7F"s}},
        {"N\xE9\xFF", {RegistryType::String, Latin1ToRegistryString("Latin-1 name")}},
        {"", {RegistryType::String, Latin1ToRegistryString("the key's default value")}},
    };
    SettingsStore store = Store();
    for (const auto& c : cases) store.WriteValue("TForm1", c.name, c.data);
    const SettingsStore later = Store();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(later.ReadValue("TForm1", c.name), c.data);
    }
    EXPECT_EQ(later.ReadString("TForm1", "Text", ""), "a\\b\"c\" \xE9\xFF\x01");
    EXPECT_EQ(later.ReadString("TForm1", "Lines", ""), "one\r\ntwo");
    EXPECT_EQ(later.ReadString("TForm1", "Path", ""), "%HOME%\\x");
    EXPECT_EQ(later.ReadString("tform1", "TEXT", ""), "a\\b\"c\" \xE9\xFF\x01");  // registry names ignore case

    // The value as Windows holds it: UTF-16 with its NUL.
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

TEST_F(RegistryStoreTest, ReadsOnlyStringTypesAsText) {
    const struct {
        DWORD type;
        std::string bytes;
        std::string text;
        std::optional<Raised> raised;
    } cases[] = {
        {REG_SZ, "x\0\0\0"s, "x", std::nullopt},
        {REG_SZ, "x\0"s, "x", std::nullopt},  // stored without its NUL
        {REG_SZ, "", "", std::nullopt},
        {REG_SZ, "\xE9\0\xAC\x20\0\0"s, "\xE9?", std::nullopt},
        {REG_EXPAND_SZ, "%\0P\0\0\0A\0"s, "%P", std::nullopt},
        {REG_DWORD, "\0\0\0\0"s, "", RegistryError("Invalid data type for 'Flags'")},
        {REG_BINARY, "A\0"s, "", RegistryError("Invalid data type for 'Flags'")},
        {REG_MULTI_SZ, "A\0\0\0\0\0"s, "", RegistryError("Invalid data type for 'Flags'")},
        {REG_NONE, "", "", RegistryError("Invalid data type for 'Flags'")},
        {REG_SZ, "A", "", RegistryError("Failed to get data for 'Flags'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << testing::PrintToString(c.bytes));
        SetRaw("TForm1", L"Flags", c.type, c.bytes);
        const SettingsStore store = Store();
        if (c.raised) {
            EXPECT_EQ(RaisedBy([&] { (void)store.ReadString("TForm1", "Flags", "d"); }), *c.raised);
        } else {
            EXPECT_EQ(store.ReadString("TForm1", "Flags", "d"), c.text);
        }
    }
}

TEST_F(RegistryStoreTest, AValueLargerThanTheSettingsFileCouldHoldIsNotRead) {
    SetRaw("TForm1", L"Huge", REG_SZ, std::string(kLargestSettingsFile + 2, 'a'));
    EXPECT_EQ(RaisedBy([&] { (void)Store().ReadString("TForm1", "Huge", "d"); }),
              RegistryError("Failed to get data for 'Huge'"));
}

// The form storage saves ten values in one batch; Windows lists a key's
// values in the order they were created, Wine in the order of their names
// (ignoring case), whatever order they were written in.
TEST_F(RegistryStoreTest, TenValuesOfABatchComeBackInTheirOrder) {
    const std::vector<NamedString> values = {
        {"FormVersion", "0"},        {"Flags", "0"},          {"ShowCmd", "1"},
        {"PixelsPerInch", "96"},     {"MinMaxPos(1024x768)", "-1,-1,-1,-1"},
        {"MinMaxPos", "-1,-1,-1,-1"}, {"NormPos(1024x768)", "10,20,330,60"},
        {"NormPos", "10,20,330,60"}, {"Visible", "1"},        {"OkresE_Text", "5"},
    };
    SettingsStore store = Store();
    ASSERT_TRUE(store.OpenApplicationKey());
    store.WriteStrings("TForm1", values);

    std::vector<std::string> names;
    for (const NamedString& value : values) names.push_back(value.name);
    if (UnderWine()) {
        names = {"Flags",   "FormVersion",   "MinMaxPos", "MinMaxPos(1024x768)", "NormPos", "NormPos(1024x768)",
                 "OkresE_Text", "PixelsPerInch", "ShowCmd", "Visible"};
    }
    const SettingsStore later = Store();
    EXPECT_EQ(StoreProbe::ValueNames(later, "TForm1"), names);
    for (const NamedString& value : values) EXPECT_EQ(later.ReadString("TForm1", value.name, "?"), value.value);

    // Saving again keeps every value in its place.
    store.WriteStrings("TForm1", values);
    EXPECT_EQ(StoreProbe::ValueNames(Store(), "TForm1"), names);
}

TEST_F(RegistryStoreTest, NamesTheSettingsFileCannotHoldAreRefusedHereToo) {
    const struct {
        std::string section;
        std::string name;
        Raised raised;
    } cases[] = {
        {"TForm1", "a\nb", RegistryError("Failed to set data for 'a\nb'")},
        {"TForm1", "a\rb", RegistryError("Failed to set data for 'a\rb'")},
        {"TForm1", "a\0b"s, RegistryError("Failed to set data for 'a\0b'"s)},
        {"\\TForm1", "x", RegistryError("Failed to create key \\TForm1")},
        {"TForm1\\", "x", RegistryError("Failed to create key TForm1\\")},
        {"T\\\\F", "x", RegistryError("Failed to create key T\\\\F")},
        {"T\nF", "x", RegistryError("Failed to create key T\nF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.section + "/" + c.name));
        SettingsStore store = Store();
        EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, c.section, c.name, "v"); }), c.raised);
        EXPECT_EQ(RaisedBy([&] { store.WriteStrings(c.section, {{c.name, "v"}}); }), c.raised);
        EXPECT_EQ(store.ReadString(c.section, c.name, "d"), "d");
        EXPECT_FALSE(WindowsHasKey(""));
    }
}

TEST_F(RegistryStoreTest, ABatchStopsAtTheFirstNameThatCannotBeOne) {
    SettingsStore store = Store();
    EXPECT_EQ(RaisedBy([&] { store.WriteStrings("TForm1", {{"A", "7"}, {"Bad\nName", "1"}, {"C", "3"}}); }),
              RegistryError("Failed to set data for 'Bad\nName'"));
    EXPECT_EQ(StoreProbe::ValueNames(Store(), "TForm1"), std::vector<std::string>{"A"});
    EXPECT_EQ(Store().ReadString("TForm1", "A", "d"), "7");
}

}  // namespace
}  // namespace tovrin::settings
