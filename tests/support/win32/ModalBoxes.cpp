// Message boxes on Windows: the box's own window.
#include "tests/support/ModalBoxes.h"

#include "tests/support/win32/BoxWindows.h"

namespace tovrin::test {

struct WatchedBox::Native {
    HWND box;
};

WatchedBox::WatchedBox(ui::ForTesting::ModalBox box) : native_(std::make_shared<Native>(Native{box})) {}

std::string WatchedBox::Description() const {
    if (!Exists()) return "(gone)";
    return testing::DescribeBox(native_->box);
}

bool WatchedBox::Enabled() const { return Exists() && IsWindowEnabled(native_->box) != FALSE; }

// A handle of a box that has gone could be a new window's by now; a box of
// this thread's dialog class that the test saw is checked by its class too.
bool WatchedBox::Exists() const { return IsWindow(native_->box) != FALSE && testing::IsBoxWindow(native_->box); }

}  // namespace tovrin::test
