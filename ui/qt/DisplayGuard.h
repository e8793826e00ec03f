#pragma once
// Watches the window toolkit while it connects to the display. Qt treats a
// display it cannot reach as fatal and aborts (with a core dump and several
// lines of plugin diagnostics); under this guard the process instead says so
// in one line on stderr and exits with code 1. The toolkit's other messages
// of that moment are held back and passed on once the connection stands.
#include <string>
#include <vector>

namespace tovrin::ui {

class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // The connection stands: passes the held messages on and stops watching.
    void Release();

    // The line printed when no display can be reached, from the environment.
    [[nodiscard]] static std::string NoDisplayMessage();

private:
    bool released_ = false;
};

}  // namespace tovrin::ui
