// Runs window tests under Qt's offscreen platform: real widgets, no display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/ScratchFolder.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // What the program keeps of its own (the history of addresses) goes to a
    // folder of the run's, never to the user's; a test that wants its own sets another.
    const tovrin::test::ScratchFolder state("state-home");
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    tovrin::ui::TApplication application(argc, argv);
    application.SetTitle("tovrin");
    return RUN_ALL_TESTS();
}
