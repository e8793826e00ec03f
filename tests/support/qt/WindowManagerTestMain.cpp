// Runs window tests on the X server and window manager that
// with-xvfb.sh starts: real widgets, framed and placed by openbox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ui/Application.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "no X display: run through tests/support/with-xvfb.sh\n");
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    tovrin::ui::TApplication application(argc, argv);
    application.SetTitle("tovrin");
    return RUN_ALL_TESTS();
}
