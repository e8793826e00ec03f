// When the kept parse of the settings file may stand for the file.
#include "settings/posix/SettingsFileCache.h"

#include <gtest/gtest.h>

namespace tovrin::settings {
namespace {

// The read must be strictly later than the change: 5001 against 5000 vouches, 5000 against 5000
// doesn't, since a second write in that same clock step would leave an equal stamp.
TEST(SettingsFileCacheTest, OnlyAnUnchangedStampOlderThanTheReadVouches) {
    const FileStamp kept{.device = 1, .inode = 2, .size = 3, .modifiedNs = 4000, .changedNs = 5000};
    // Copies the kept stamp and alters one field, so each such row has a single reason to fail.
    // Their read time, 6000, is later than every change time used, so lateness can't be that
    // reason.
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

}  // namespace
}  // namespace tovrin::settings
