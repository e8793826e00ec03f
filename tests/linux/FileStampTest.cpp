// When a stamp of the settings file vouches for what was read from it.
#include "settings/posix/FileStamp.h"

#include <gtest/gtest.h>

namespace tovrin::settings {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(FileStampTest, OnlyAnUnchangedStampOlderThanTheReadVouches) {
    const FileStamp kept{.device = 1, .inode = 2, .size = 3, .modifiedNs = 4000, .changedNs = 5000};
    const auto with = [&kept](auto change) {
        FileStamp stamp = kept;
        change(stamp);
        return stamp;
    };
    const struct {
        const char* what;
        FileStamp now;
        std::int64_t readAtNs;
        bool vouches;
    } cases[] = {
        {"unchanged, changed before the read", kept, 5001, true},
        {"unchanged, changed in the clock step of the read", kept, 5000, false},
        {"unchanged, stamped after the read (a clock set back)", kept, 4000, false},
        {"another file in its place", with([](FileStamp& s) { s.inode = 9; }), 6000, false},
        {"on another device", with([](FileStamp& s) { s.device = 9; }), 6000, false},
        {"another size", with([](FileStamp& s) { s.size = 4; }), 6000, false},
        {"modified, its time set back by hand", with([](FileStamp& s) { s.modifiedNs = 1; }), 6000, false},
        {"changed since", with([](FileStamp& s) { s.changedNs = 5500; }), 6000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StampVouchesFor(c.now, kept, c.readAtNs), c.vouches);
    }
}

// Times in whole seconds come from a file system that keeps no finer ones:
// an edit up to a step after the change is stamped the same, so a read
// within that step vouches for nothing.
TEST(FileStampTest, OnACoarseFileSystemOnlyAReadAWholeStepAfterTheChangeVouches) {
    const FileStamp coarse{.device = 1, .inode = 2, .size = 3, .modifiedNs = 100 * kSecond, .changedNs = 100 * kSecond};
    const FileStamp fine{.device = 1, .inode = 2, .size = 3, .modifiedNs = 100 * kSecond, .changedNs = 100 * kSecond + 1};
    const struct {
        const char* what;
        FileStamp kept;
        std::int64_t readAtNs;
        bool vouches;
    } cases[] = {
        {"whole seconds, read in the second of the change", coarse, 100 * kSecond + kSecond / 2, false},
        {"whole seconds, read in the next second", coarse, 101 * kSecond + kSecond / 2, false},
        {"whole seconds, read two seconds on (FAT's step)", coarse, 102 * kSecond, false},
        {"whole seconds, read past two seconds on", coarse, 102 * kSecond + 1, true},
        {"fine times, read in the second of the change", fine, 100 * kSecond + kSecond / 2, true},
        {"a fine change time and a whole modification time", {fine}, 100 * kSecond + 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StampVouchesFor(c.kept, c.kept, c.readAtNs), c.vouches);
    }
    EXPECT_EQ(TimeStepNs(coarse), 2 * kSecond);
    EXPECT_EQ(TimeStepNs(fine), 0);
}

}  // namespace
}  // namespace tovrin::settings
