// The program as it ships, on a system that has no timer to give: the main
// window's timer is refused while the window loads.
#include "app/Startup.h"
#include "ui/UiTestSeam.h"

int main(int argc, char** argv) {
    tovrin::ui::ForTesting::SetSystemTimerLimit(0);
    return tovrin::app::RunTovrin(argc, argv, "127.0.0.1:9");
}
