// The two switches under the application's key, read from and written to a
// real settings file in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/OptInSwitches.h"
#include "settings/RegistryException.h"
#include "settings/SettingsStore.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;

// Each test puts raw text into a settings file, calls ReadOptIns or WriteOptIn on it, and compares
// the switches read back, the file's bytes, or both. The two calls treat a damaged file
// differently: reading falls back to the default switches, while writing raises. Neither changes
// such a file.
constexpr const char* kKey = "Software\\tovrin";
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// GoogleTest makes a new fixture object for each test, so every test has its own scratch folder
// and starts without a settings file.
class OptInSwitchesTest : public ::testing::Test {
protected:
    [[nodiscard]] fs::path File() const { return folder_ / "registry.reg"; }
    [[nodiscard]] SettingsLocation Location() const { return SettingsLocation{File(), kKey}; }
    // Binary mode keeps each \r\n as written. The temporary stream closes at the end of the
    // statement, so the text is in the file before the next call reads it.
    void WriteRaw(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
    [[nodiscard]] std::string ReadRaw() const {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    test::ScratchFolder folder_{"opt-ins"};
};

TEST_F(OptInSwitchesTest, OnlyADwordOfOneTurnsASwitchOn) {
    const struct {
        const char* what;
        std::string values;  // lines under the application's key
        // The members stand in the order NotifyOnChange, TrayIcon, RefreshOnNetworkChange, so
        // {false, false, true} means network refresh alone. Members left out keep their defaults.
        OptIns expected;
    } cases[] = {
        {"none", "", {false, false}},
        {"both 1", "\"NotifyOnChange\"=dword:00000001\r\n\"TrayIcon\"=dword:00000001\r\n", {true, true}},
        {"notices only", "\"NotifyOnChange\"=dword:1\r\n", {true, false}},
        {"icon only", "\"TrayIcon\"=dword:00000001\r\n", {false, true}},
        {"0 is off", "\"NotifyOnChange\"=dword:00000000\r\n\"TrayIcon\"=dword:0\r\n", {false, false}},
        {"2 is off", "\"NotifyOnChange\"=dword:00000002\r\n\"TrayIcon\"=dword:ffffffff\r\n", {false, false}},
        {"a string \"1\" is off", "\"NotifyOnChange\"=\"1\"\r\n\"TrayIcon\"=\"1\"\r\n", {false, false}},
        {"a QWORD 1 is off", "\"TrayIcon\"=hex(b):01,00,00,00,00,00,00,00\r\n", {false, false}},
        {"binary 01 00 00 00 is off", "\"TrayIcon\"=hex:01,00,00,00\r\n", {false, false}},
        {"names are not case-sensitive", "\"trayicon\"=dword:00000001\r\n", {false, true}},
        {"network refresh only", "\"RefreshOnNetworkChange\"=dword:00000001\r\n", {false, false, true}},
        {"network refresh as a string is off", "\"RefreshOnNetworkChange\"=\"1\"\r\n", {false, false, false}},
        {"all three", "\"NotifyOnChange\"=dword:1\r\n\"TrayIcon\"=dword:1\r\n\"RefreshOnNetworkChange\"=dword:1\r\n",
         {true, true, true}},
        {"the system's proxy only", "\"UseSystemProxy\"=dword:00000001\r\n", {.useSystemProxy = true}},
        {"the system's proxy as a string is off", "\"UseSystemProxy\"=\"1\"\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The key's section is present in every case, even "none", where it is just empty. A
        // missing key and a missing file are tested separately below.
        WriteRaw(std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n" + c.values);
        EXPECT_EQ(ReadOptIns(Location()), c.expected);
    }
}

TEST_F(OptInSwitchesTest, ReadingNeverFailsAndNeverWrites) {
    // Without a location there is no file to look in, and the result is the defaults, not an
    // exception.
    EXPECT_EQ(ReadOptIns(std::nullopt), OptIns{});
    EXPECT_EQ(ReadOptIns(Location()), OptIns{}) << "no file";
    EXPECT_FALSE(fs::exists(File())) << "reading made no file";

    // The valid TrayIcon line stands before the broken one, so the expected defaults show that a
    // damaged file is refused as a whole, not used up to the point of damage.
    const std::string damaged = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
                                "\"TrayIcon\"=dword:00000001\r\n\"Broken\"=dword:zz\r\n";
    WriteRaw(damaged);
    EXPECT_EQ(ReadOptIns(Location()), OptIns{}) << "a damaged file leaves both off";
    EXPECT_EQ(ReadRaw(), damaged);

    // Only the TForm1 subkey is in this file. Its parent, the application's key, has no section of
    // its own, and a read that opened the key by creating it would change the bytes compared
    // below.
    WriteRaw(std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n\"OkresE_Text\"=\"5\"\r\n");
    const std::string withoutKey = ReadRaw();
    EXPECT_EQ(ReadOptIns(Location()), OptIns{});
    EXPECT_EQ(ReadRaw(), withoutKey) << "the missing application key is not created";
}

TEST_F(OptInSwitchesTest, WritingStoresADwordThatReadsBack) {
    // The ServiceHost value is there to show that writing a switch keeps the other values under
    // the key.
    WriteRaw(std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"ServiceHost\"=\"127.0.0.1:8080\"\r\n");
    WriteOptIn(Location(), kTrayIconValue, true);
    EXPECT_EQ(ReadOptIns(Location()), (OptIns{false, true}));
    WriteOptIn(Location(), kNotifyOnChangeValue, true);
    EXPECT_EQ(ReadOptIns(Location()), (OptIns{true, true}));
    WriteOptIn(Location(), kTrayIconValue, false);
    EXPECT_EQ(ReadOptIns(Location()), (OptIns{true, false}));
    // Turning a switch off stores a dword of 0 in the value's existing place and does not delete
    // it. TrayIcon therefore still comes before NotifyOnChange, the order in which they were first
    // written, although it was also the last one changed.
    EXPECT_EQ(ReadRaw(), std::string(kHeader) +
                             "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"ServiceHost\"=\"127.0.0.1:8080\"\r\n"
                             "\"TrayIcon\"=dword:00000000\r\n\"NotifyOnChange\"=dword:00000001\r\n\r\n");
    // The third switch goes on and off while NotifyOnChange stays on, so writing one switch leaves
    // the others as they were.
    WriteOptIn(Location(), kRefreshOnNetworkChangeValue, true);
    EXPECT_EQ(ReadOptIns(Location()), (OptIns{true, false, true}));
    WriteOptIn(Location(), kRefreshOnNetworkChangeValue, false);
    EXPECT_EQ(ReadOptIns(Location()), (OptIns{true, false, false}));
}

TEST_F(OptInSwitchesTest, WritingIntoADamagedFileRaisesAndLeavesItAlone) {
    const std::string damaged = "not a registry file\r\n";
    WriteRaw(damaged);
    // Writing must not replace a file it can't parse, since that would lose whatever the file
    // holds. The caller gets the exception, and the bytes stay the same.
    EXPECT_THROW(WriteOptIn(Location(), kNotifyOnChangeValue, true), settings::ESettingsFileDamaged);
    EXPECT_EQ(ReadRaw(), damaged);
}

}  // namespace
}  // namespace tovrin::app
