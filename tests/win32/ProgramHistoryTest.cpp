// The history as tovrin.exe keeps it under Wine: with KeepHistory on, the
// first address of the run and the change after it go to
// %LOCALAPPDATA%\Tovrin\history.csv as the program fetches them.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

constexpr const char* kHistoryKey = "Software\\tovrin";

// Gives an empty path when the folder lookup fails; otherwise the path object holds its own copy
// of the folder text, so the shell's buffer can be freed before the return.
std::filesystem::path HistoryFile() {
    PWSTR folder = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) != S_OK) return {};
    const std::filesystem::path file = std::filesystem::path(folder) / L"Tovrin" / L"history.csv";
    ::CoTaskMemFree(folder);
    return file;
}

// A file that is missing or can't be opened reads as an empty string, so a test may poll before
// the program has created it. Binary mode keeps a CR LF from being read as a bare LF, which the
// searches for ",\n" rely on.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteSettings(const std::string& serviceHost) {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kHistoryKey);
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kHistoryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "ServiceHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(serviceHost.c_str()),
                     static_cast<DWORD>(serviceHost.size() + 1));
    const DWORD on = 1;
    ::RegSetValueExA(key, "KeepHistory", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    ::RegCloseKey(key);
}

class ProgramHistoryTest : public ::testing::Test {
protected:
    // Rows left by an earlier run would satisfy the searches at once, so the whole folder goes
    // before each test.
    void SetUp() override {
        std::error_code ignored;
        std::filesystem::remove_all(HistoryFile().parent_path(), ignored);
    }
    void TearDown() override {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kHistoryKey);
        std::error_code ignored;
        std::filesystem::remove_all(HistoryFile().parent_path(), ignored);
    }
    // As a fixture member it is started before the test body and cleaned up after it, so it
    // outlives the service's sockets.
    Winsock winsock;
};

TEST_F(ProgramHistoryTest, TheFirstAddressAndTheChangeGoToTheHistoryFile) {
    LoopbackAddressService service(std::vector<std::string>{"10.0.0.1\n", "10.0.0.2\n"});
    WriteSettings(service.HostAndPort());
    StartedProgram program(WindowsPath(TOVRIN_EXECUTABLE));
    ASSERT_TRUE(program.Started()) << TOVRIN_EXECUTABLE;
    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    const std::filesystem::path file = HistoryFile();
    const std::string page = "http://" + service.HostAndPort() + "/ip.php3";
    // The search starts at the comma after the two time columns, whose values vary. The empty
    // field after IPv4 is the old address, as the run has none yet; the empty last one is the
    // note. Waiting here also ensures that F5 meets a stored first address.
    EXPECT_TRUE(Eventually([&] { return Bytes(file).find(",IPv4,,10.0.0.1," + page + ",\n") != std::string::npos; }))
        << Bytes(file);
    // F5: the second reply, a change.
    const HWND memo = MemoOf(window);
    ::PostMessageA(memo, WM_KEYDOWN, VK_F5, 1);
    ::PostMessageA(memo, WM_KEYUP, VK_F5, static_cast<LPARAM>(0xC0000001u));
    EXPECT_TRUE(Eventually([&] {
        return Bytes(file).find(",IPv4,10.0.0.1,10.0.0.2," + page + ",\n") != std::string::npos;
    })) << Bytes(file);
    EXPECT_TRUE(Bytes(file).starts_with("utc_time,local_time,family,old,new,service,note\n"));
    EXPECT_TRUE(program.Boxes().empty());
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    // A program that does not end within the default minute yields -1 and fails here too.
    EXPECT_EQ(program.ExitCode(), 0);
}

}  // namespace
}  // namespace tovrin::testing
