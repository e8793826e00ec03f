// Runs window tests with the program's application object: its hidden
// window owns the forms and boxes, as in the program.
#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tovrin::ui::TApplication application(argc, argv);
    application.SetTitle("tovrin");
    return RUN_ALL_TESTS();
}
