// The history file on Windows: its place in the user's local application
// data, and two copies appending at once (two processes of a helper
// program) losing no line.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/HistoryStore.h"
#include "platform/HistoryFile.h"
#include "tests/support/CopiesInOrder.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;

// Runs a helper program twice at once on one history file and checks that every record arrives,
// then appends to a full file while a second handle is open on it. StartAppender hands its caller
// a process handle, and EndedWell waits for that process and closes the handle, so a handle must
// not be used after it. A further test compares the program's path with the folder the system
// names.
HANDLE StartAppender(const fs::path& file, const std::wstring& prefix, int count) {
    // The paths are quoted because they may hold spaces. The prefix is not: one with a space would
    // give the helper five arguments instead of four, and it would end with 2.
    std::wstring line = L"\"" + fs::path(TOVRIN_HISTORY_APPENDER).wstring() + L"\" \"" + file.wstring() + L"\" " +
                        prefix + L" " + std::to_wstring(count);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

bool EndedWell(HANDLE process) {
    DWORD code = 1;
    const bool ended = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return ended && code == 0;
}

TEST(HistoryFileTest, TheFileIsInTheUsersLocalApplicationData) {
    PWSTR folder = nullptr;
    ASSERT_EQ(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder), S_OK);
    // Copies the folder's name, so the system's string can be freed before the comparison.
    const fs::path expected = fs::path(folder) / L"Tovrin" / L"history.csv";
    ::CoTaskMemFree(folder);
    EXPECT_EQ(platform::HistoryFilePath(), expected);
}

TEST(HistoryFileTest, TwoCopiesAppendingAtOnceLoseNoLine) {
    const test::ScratchFolder scratch("history-two");
    const fs::path file = scratch / "Tovrin" / "history.csv";
    constexpr int kEach = 500;
    // Both copies are started before either is waited for; waiting in between would run them one
    // after the other and test nothing.
    const HANDLE first = StartAppender(file, L"a", kEach);
    const HANDLE second = StartAppender(file, L"b", kEach);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(EndedWell(first));
    ASSERT_TRUE(EndedWell(second));

    const auto records = ReadHistory(file);
    // 2 * 500 = 1000 records. Raising kEach must keep the total within kHistoryMaxRecords, as a
    // full file drops old records.
    ASSERT_EQ(records.size(), 2u * kEach);
    test::ExpectEachCopysRecordsInOrder(records, {"a", "b"}, kEach);
}

// Where the system renames with POSIX semantics the rewrite goes through;
// elsewhere (Wine) it fails and leaves the file as it was, and the next
// append once the other program let go goes in.
TEST(HistoryFileTest, ARewriteWhileAnotherProgramHasTheFileOpenLosesNothing) {
    const test::ScratchFolder scratch("history-rewrite");
    const fs::path file = scratch / "Tovrin" / "history.csv";
    std::vector<HistoryRecord> full(kHistoryMaxRecords,
                                    {"2027-01-04T18:30:00Z", "local", "IPv4", "", "10.0.0.1", "svc", ""});
    // The append creates the file; the replacement then fills it to the limit in one write, so the
    // next append has to rewrite it.
    AppendToHistory(file, full.front());
    platform::ReplaceSynced(file, HistoryFileText(full));
    const HistoryRecord newest{"2027-01-04T18:31:00Z", "local", "IPv4", "10.0.0.1", "10.0.0.2", "svc", ""};
    bool rewritten = false;
    {
        // Sharing deletion matters: without it, Windows would refuse to replace the open file.
        const HANDLE reader = ::CreateFileW(file.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        try {
            AppendToHistory(file, newest);
            rewritten = true;
        } catch (const platform::EHistoryFileError&) {
        }
        ::CloseHandle(reader);
    }
    EXPECT_FALSE(fs::exists(file.string() + ".new")) << "no temporary file left";
    if (!rewritten) {
        EXPECT_EQ(ReadHistory(file), full) << "as it was";
        AppendToHistory(file, newest);
    }
    const auto records = ReadHistory(file);
    // Both ways end alike: still at the limit with the newest record last, so an old one made
    // room.
    EXPECT_EQ(records.size(), kHistoryMaxRecords);
    EXPECT_EQ(records.back(), newest);
}

}  // namespace
}  // namespace tovrin::app
