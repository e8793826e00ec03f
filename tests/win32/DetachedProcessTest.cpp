// What the Windows side of a program started apart raises for a line that
// cannot start one: the program is found before anything starts, and a batch
// file, which CreateProcess would hand to cmd.exe, is refused.
#include "platform/DetachedProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::platform {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(DetachedProcessTest, ALineThatNamesNoProgramToStartRaisesWhy) {
    const test::ScratchFolder folder("detached");
    const fs::path batch = folder / fs::path(u8"update \u00e9.cmd");
    std::ofstream(batch) << "@echo off\r\n";
    const fs::path missing = folder / fs::path(u8"missing \u00e9.exe");
    const struct {
        std::string line;
        std::string messageStart;
    } cases[] = {
        {"\"" + Utf8(missing) + "\" x", Utf8(missing) + ": "},
        {"tovrin-no-such-command-anywhere", "tovrin-no-such-command-anywhere: "},
        {"\"" + Utf8(batch) + "\"", Utf8(batch) + ": a batch file runs only in cmd.exe; name cmd.exe /c before it"},
        {" \t ", "the command line names no program"},
        {"", "the command line names no program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const test::Raised raised = test::RaisedBy([&] { DetachedProcess process(c.line, {"10.0.0.2"}); });
        EXPECT_EQ(raised.className, "EProcessStartError");
        EXPECT_EQ(raised.message.rfind(c.messageStart, 0), 0u) << raised.message;
        if (c.messageStart.ends_with(": ")) {
            EXPECT_GT(raised.message.size(), c.messageStart.size()) << "the system's reason follows";
        } else {
            EXPECT_EQ(raised.message, c.messageStart);
        }
    }
}

}  // namespace
}  // namespace tovrin::platform
