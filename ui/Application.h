#pragma once
// The application object: the event loop, the title shown for the program,
// its icon, and the main window whose close ends the run. Whatever asks the
// program to end from outside (log-off, shutdown, a signal on Linux) closes
// the main window the same way its close box does, from wherever the program
// waits at that moment: its loop, open boxes, a fetch, or a show under way.
#include <optional>
#include <string>
#include <string_view>

#include "ui/NativeApplication.h"

namespace tovrin::ui {

class TForm;

namespace ForTesting {
struct ApplicationProbe;         // see UiTestSeam.h
void ClearMainForm() noexcept;  // see UiTestSeam.h
}

class TApplication {
public:
    // Creates the window system's application object; the process has one.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static TApplication* Instance() noexcept;

    void SetTitle(std::string_view title);
    [[nodiscard]] const std::string& Title() const noexcept;

    // The window whose close ends the run.
    void SetMainForm(TForm& form);
    [[nodiscard]] TForm* MainForm() const noexcept;

    // Shows the main window (its first show runs its show event while it is
    // still hidden) and runs the loop until it is closed. Returns the exit code.
    // After a termination request it closes the window once and returns 0.
    int Run();

    // Minimizes the whole program to its taskbar entry once the show in
    // progress has finished and the window system has put the main window
    // on the screen.
    void PostMinimize();
    [[nodiscard]] bool Minimized() const;

    // Routes the requests to end the program that come from outside its
    // windows (SIGTERM, SIGHUP and SIGINT on Linux; the console's events on
    // Windows) to the main window's close: open boxes close, every loop
    // ends, and Run() closes the window.
    void CloseOnTerminationSignals();

    // The primary screen's size in pixels.
    [[nodiscard]] static int ScreenWidth();
    [[nodiscard]] static int ScreenHeight();

private:
    friend struct ForTesting::ApplicationProbe;
    friend void ForTesting::ClearMainForm() noexcept;

    // Made once the instance is known, and gone before it is forgotten.
    std::optional<NativeApplication> native_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    // The main window has closed: the loop ends, and Run() does not close it again.
    bool mainFormClosed_ = false;
};

}  // namespace tovrin::ui
