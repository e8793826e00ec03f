#pragma once
// The application object: the Qt event loop, the title shown for the program,
// its icon, and the main window whose close ends the run. Log-off and system
// shutdown reach a Linux program as SIGTERM, SIGHUP or SIGINT; they close the
// main window the same way its close box does, from wherever the program
// waits at that moment: its loop, open boxes, a fetch, or a show under way.
#include <memory>
#include <string>
#include <string_view>

namespace tovrin::ui {

class TForm;

namespace ForTesting {
void ClearMainForm() noexcept;  // see UiTestSeam.h
}

class TApplication {
public:
    // Creates the Qt application; the process has one.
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

    // Minimizes the whole program to its taskbar entry.
    void Minimize();
    // Minimizes it once the show in progress has finished and the window
    // system has put the main window on the screen.
    void PostMinimize();
    [[nodiscard]] bool Minimized() const;

    // Routes SIGTERM, SIGHUP and SIGINT to the main window's close: open
    // boxes close, every loop ends, and Run() closes the window.
    void CloseOnTerminationSignals();

    // The primary screen's size in pixels.
    [[nodiscard]] static int ScreenWidth();
    [[nodiscard]] static int ScreenHeight();

private:
    friend void ForTesting::ClearMainForm() noexcept;
    void MinimizeOnceMapped();

    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovrin::ui
