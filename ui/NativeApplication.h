#pragma once
// What each port gives the application object (Application.h): the window
// system's own application, its loop, its title and its taskbar entry. The
// main window, the order of the run and its end are the application's.
#include <memory>
#include <string>
#include <string_view>

namespace tovrin::ui {

class TApplication;
class TForm;

class NativeApplication {
public:
    NativeApplication() = default;
    NativeApplication(const NativeApplication&) = delete;
    NativeApplication& operator=(const NativeApplication&) = delete;
    virtual ~NativeApplication() = default;

    // Gives the program's windows the title; returns it as the window system
    // keeps it (which may be shorter).
    [[nodiscard]] virtual std::string SetTitle(std::string_view title) = 0;
    // Shows the main window at the start of the run, in the way the starting
    // process asked for (normal, minimized, maximized) where it can ask.
    virtual void ShowMainForm(TForm& form) = 0;
    // Runs the event loop until EndLoop, or until a termination request.
    virtual void RunLoop() = 0;
    // Ends the loop once the event being handled now is done.
    virtual void EndLoop() = 0;
    // The run is over: the window system's traces of it go.
    virtual void RunEnded() = 0;
    virtual void Minimize() = 0;
    virtual void PostMinimize() = 0;
    [[nodiscard]] virtual bool Minimized() const = 0;
    // The main window changes: a minimize or first show waiting for the old one is dropped.
    virtual void MainFormChanged() = 0;
    virtual void CloseOnTerminationSignals() = 0;
};

// The port's application for `application`, whose main window it reads.
[[nodiscard]] std::unique_ptr<NativeApplication> MakeNativeApplication(TApplication& application, int& argc,
                                                                       char** argv);

}  // namespace tovrin::ui
