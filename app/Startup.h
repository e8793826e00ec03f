#pragma once
#include "app/fMain.h"

namespace tovrin::app {

// The whole run: the application object, the main window, the loop. Returns
// the exit code: 0 after a normal close, 1 after a failure during start-up.
[[nodiscard]] int RunTovrin(int argc, char** argv, ServiceHostSource serviceHost);

}  // namespace tovrin::app
