// Runs window tests under Qt's offscreen platform: real widgets, no display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/Application.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    tovrin::ui::TApplication application(argc, argv);
    application.SetTitle("tovrin");
    return RUN_ALL_TESTS();
}
