// What every port's settings store must do alike, the same source on each:
// over the settings file on Linux, over the real registry of the Wine prefix
// on Windows (tests/support/ScratchStore.h). Values the form storage and the
// program read and write, the defaults of what is missing, the types read as
// text, and the failures with their exact messages.
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchStore.h"
#include "tests/support/UnderWine.h"

namespace tovrin::settings {
namespace {

using namespace std::string_literals;
using ForTesting::StoreProbe;
using test::Raised;
using test::RaisedBy;

// Values are written or planted, then read back and compared, and failures are compared by
// exception class and exact message, which RaisedBy collects and this helper spells out. The
// fixture's scratch_ holds the storage, and Store() gives a store over it. Tests often write
// through one store and read through another, so a value kept only in the first object would not
// pass. StoreProbe shows the keys and value names that the reading methods do not tell, and
// AnythingStored whether the storage was touched at all.
Raised RegistryError(std::string message) { return {"ERegistryException", std::move(message)}; }

// GoogleTest builds a new fixture for each test, so each one gets its own scratch_. The tests that
// expect AnythingStored() to be false depend on starting with nothing stored.
class SettingsStoreContractTest : public testing::Test {
protected:
    [[nodiscard]] SettingsStore Store() const { return scratch_.Store(); }

    test::ScratchStore scratch_;
};

// The three blocks build on one another and their order matters: first nothing exists, then the
// application key with a value of its own, then the section with a value other than the one asked
// for.
TEST_F(SettingsStoreContractTest, MissingKeySectionOrValueGivesTheDefaultAndCreatesNothing) {
    // The two reads complement each other: ReadString alone could not tell a missing value from a
    // stored "5", but ReadValue gives nullopt only for the missing one.
    const auto expectDefault = [&] {
        const SettingsStore store = Store();
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "5");
        EXPECT_EQ(store.ReadValue("TForm1", "OkresE_Text"), std::nullopt);
    };
    {
        SCOPED_TRACE("no application key");
        expectDefault();
        EXPECT_TRUE(StoreProbe::ValueNames(Store(), "TForm1").empty());
        EXPECT_FALSE(scratch_.AnythingStored()) << "reading never creates anything";
    }
    {
        SCOPED_TRACE("the key without the section");
        // An empty section name means the application key itself, so this creates the key but no
        // section below it.
        scratch_.Plant("", "Other", {RegistryType::String, Latin1ToRegistryString("x")});
        expectDefault();
        EXPECT_TRUE(StoreProbe::ValueNames(Store(), "TForm1").empty());
        EXPECT_FALSE(StoreProbe::KeyExists(Store(), "TForm1"));
    }
    {
        SCOPED_TRACE("the section without the value");
        scratch_.Plant("TForm1", "Flags", {RegistryType::String, Latin1ToRegistryString("0")});
        expectDefault();
    }
}

TEST_F(SettingsStoreContractTest, OpeningCreatesTheApplicationKeyEmptyAndLeavesAnExistingOneAlone) {
    SettingsStore store = Store();
    EXPECT_FALSE(StoreProbe::KeyExists(store, ""));
    EXPECT_TRUE(store.OpenApplicationKey());
    EXPECT_TRUE(scratch_.AnythingStored());
    EXPECT_TRUE(StoreProbe::KeyExists(store, ""));
    EXPECT_FALSE(StoreProbe::KeyExists(store, "TForm1"));
    EXPECT_TRUE(StoreProbe::ValueNames(store, "").empty());

    // With a value in place, opening the key a second time must still succeed and must not empty
    // it.
    StoreProbe::WriteString(store, "", "ServiceHost", "example.org");
    EXPECT_TRUE(Store().OpenApplicationKey());
    EXPECT_EQ(Store().ReadString("", "ServiceHost", ""), "example.org");
}

TEST_F(SettingsStoreContractTest, EveryTypeRoundTrips) {
    // The rows cover the awkward ends of the format: bytes above 0x7F in a value and in a name, a
    // NUL inside a text, data of no length, a type number outside the named ones, and the empty
    // name, which is the key's default value.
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
    // Reading starts only after all rows are written, so a value that overwrote or disturbed
    // another would show up here.
    const SettingsStore later = Store();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(later.ReadValue("TForm1", c.name), c.data);
    }
    EXPECT_EQ(later.ReadString("TForm1", "Text", ""), "a\\b\"c\" \xE9\xFF\x01");
    // The data came back whole above, but as text it ends at the NUL before "three".
    EXPECT_EQ(later.ReadString("TForm1", "Lines", ""), "one\r\ntwo");
    // An expandable string is returned as stored; %HOME% is not replaced.
    EXPECT_EQ(later.ReadString("TForm1", "Path", ""), "%HOME%\\x");
    EXPECT_EQ(later.ReadString("TForm1", "", ""), "the key's default value");
    EXPECT_EQ(later.ReadString("tform1", "TEXT", ""), "a\\b\"c\" \xE9\xFF\x01");  // registry names ignore case
}

TEST_F(SettingsStoreContractTest, ReadsOnlyStringTypesAsText) {
    // An odd number of bytes fails, but a missing final NUL does not: "x\0" is one complete
    // character and reads as "x". A value of another type raises even when its bytes would make a
    // valid text, as the Binary row's do.
    const struct {
        RegistryType type;
        std::string bytes;
        std::string text;
        std::optional<Raised> raised;
    } cases[] = {
        {RegistryType::String, "x\0\0\0"s, "x", std::nullopt},
        {RegistryType::String, "x\0"s, "x", std::nullopt},  // stored without its NUL
        {RegistryType::String, "\0\0"s, "", std::nullopt},
        {RegistryType::String, "", "", std::nullopt},
        {RegistryType::String, "\xE9\0\xAC\x20\0\0"s, "\xE9?", std::nullopt},  // beyond Latin-1: '?'
        {RegistryType::ExpandString, "%\0P\0\0\0A\0"s, "%P", std::nullopt},  // up to the first NUL
        {RegistryType::Dword, "\0\0\0\0"s, "", RegistryError("Invalid data type for 'Flags'")},
        {RegistryType::Binary, "A\0"s, "", RegistryError("Invalid data type for 'Flags'")},
        {RegistryType::MultiString, "A\0\0\0\0\0"s, "", RegistryError("Invalid data type for 'Flags'")},
        {RegistryType::None, "", "", RegistryError("Invalid data type for 'Flags'")},
        {RegistryType::String, "A", "", RegistryError("Failed to get data for 'Flags'")},  // half a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<unsigned>(c.type) << " "
                                        << testing::PrintToString(c.bytes));
        // Each row replaces the same value, so type and bytes are all that changes between rounds.
        scratch_.Plant("TForm1", "Flags", {c.type, c.bytes});
        const SettingsStore store = Store();
        if (c.raised) {
            // The default "d" stands in only for a missing value. One that exists but cannot be
            // read as text raises, and an empty stored text comes back as "", not as "d".
            EXPECT_EQ(RaisedBy([&] { (void)store.ReadString("TForm1", "Flags", "d"); }), *c.raised);
        } else {
            EXPECT_EQ(store.ReadString("TForm1", "Flags", "d"), c.text);
        }
    }
}

// The form storage saves ten values in one batch. Windows and the settings
// file list a key's values in the order they were created, Wine in the order
// of their names (ignoring case), whatever order they were written in.
TEST_F(SettingsStoreContractTest, TenValuesOfABatchComeBackInTheirOrder) {
    // The order here is deliberately not alphabetical, so a store that sorts the names can be told
    // from one that keeps the order of creation.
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
    // Under Wine the same ten names are expected sorted, with "MinMaxPos" ahead of
    // "MinMaxPos(1024x768)" because the shorter name is the beginning of the longer.
    if (test::UnderWine()) {
        names = {"Flags",       "FormVersion",   "MinMaxPos", "MinMaxPos(1024x768)", "NormPos", "NormPos(1024x768)",
                 "OkresE_Text", "PixelsPerInch", "ShowCmd",   "Visible"};
    }
    const SettingsStore later = Store();
    EXPECT_EQ(StoreProbe::ValueNames(later, "TForm1"), names);
    // No value in the batch is "?", so a missing one cannot pass by way of the default.
    for (const NamedString& value : values) EXPECT_EQ(later.ReadString("TForm1", value.name, "?"), value.value);

    // Saving again keeps every value in its place.
    store.WriteStrings("TForm1", values);
    EXPECT_EQ(StoreProbe::ValueNames(Store(), "TForm1"), names);
}

// No line breaks or NULs in a name, no empty part in a key's path: what the
// settings file cannot hold, the registry store refuses too, before anything
// is written.
TEST_F(SettingsStoreContractTest, NamesThatCannotBeOnesAreRefusedBeforeAnythingIsWritten) {
    // The message tells which part was refused: a bad value name fails as setting data, a bad
    // section as creating the key. Backslashes part the sections of a path, so a leading, trailing
    // or doubled one leaves an empty part.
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
        // All three ways of writing must raise the same error, so the check cannot sit in just one
        // of them.
        EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, c.section, c.name, "v"); }), c.raised);
        EXPECT_EQ(RaisedBy([&] { store.WriteStrings(c.section, {{c.name, "v"}}); }), c.raised);
        EXPECT_EQ(RaisedBy([&] { store.WriteValue(c.section, c.name, DwordData(1)); }), c.raised);
        // Reading under such a name is no error; the value simply does not exist, and the default
        // comes back.
        EXPECT_EQ(store.ReadString(c.section, c.name, "d"), "d");
        // Not even the application key may be left behind, so the names have to be checked before
        // any key is created.
        EXPECT_FALSE(scratch_.AnythingStored());
    }
}

// A batch is not undone when it fails: "A" was written before the bad name and stays with its
// value, while "C" after it is never reached. Callers must not take an exception to mean that
// nothing was saved.
TEST_F(SettingsStoreContractTest, ABatchStopsAtTheFirstNameThatCannotBeOne) {
    SettingsStore store = Store();
    EXPECT_EQ(RaisedBy([&] { store.WriteStrings("TForm1", {{"A", "7"}, {"Bad\nName", "1"}, {"C", "3"}}); }),
              RegistryError("Failed to set data for 'Bad\nName'"));
    EXPECT_EQ(StoreProbe::ValueNames(Store(), "TForm1"), std::vector<std::string>{"A"});
    EXPECT_EQ(Store().ReadString("TForm1", "A", "d"), "7");
}

TEST_F(SettingsStoreContractTest, DeletingRemovesOnlyThatValueAndAMissingOneWritesNothing) {
    {
        SettingsStore store = Store();
        // Deleting must not create the application key just to look for the value in it.
        store.DeleteValue("", "ServiceHosts");
        EXPECT_FALSE(scratch_.AnythingStored());
    }
    SettingsStore store = Store();
    store.WriteValue("", "ServiceHosts", {RegistryType::MultiString, "a\0\0\0\0\0"s});
    StoreProbe::WriteString(store, "", "ServiceHost", "one");
    // This call already removes the value, despite the different case. The next one then finds
    // nothing and must return without raising, as must the one for a section that does not exist.
    store.DeleteValue("", "servicehosts");  // registry names ignore case
    store.DeleteValue("", "ServiceHosts");
    store.DeleteValue("Missing", "ServiceHosts");
    // The neighbour in the same key survives, and the missing section was not created on the way.
    EXPECT_EQ(StoreProbe::ValueNames(Store(), ""), std::vector<std::string>{"ServiceHost"});
    EXPECT_FALSE(StoreProbe::KeyExists(Store(), "Missing"));
    EXPECT_EQ(RaisedBy([&] { store.DeleteValue("", "a\nb"); }), RegistryError("Failed to delete 'a\nb'"));
    // A bad section is reported under the value's name here, unlike in writing, where the message
    // names the key.
    EXPECT_EQ(RaisedBy([&] { store.DeleteValue("T\nF", "x"); }), RegistryError("Failed to delete 'x'"));
}

}  // namespace
}  // namespace tovrin::settings
