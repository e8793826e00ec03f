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
    // The port's application for `application`, whose main window it reads.
    NativeApplication(TApplication& application, int& argc, char** argv);
    ~NativeApplication();
    NativeApplication(const NativeApplication&) = delete;
    NativeApplication& operator=(const NativeApplication&) = delete;

    // Gives the program's windows the title; returns it as the window system
    // keeps it (which may be shorter).
    [[nodiscard]] std::string SetTitle(std::string_view title);
    // Shows the main window at the start of the run, in the way the starting
    // process asked for (normal, minimized, maximized) where it can ask.
    void ShowMainForm(TForm& form);
    // Runs the event loop until EndLoop, or until a termination request.
    void RunLoop();
    // Ends the loop once the event being handled now is done.
    void EndLoop();
    // The run is over: the window system's traces of it go.
    void RunEnded();
    void Minimize();
    void PostMinimize();
    [[nodiscard]] bool Minimized() const;
    // The main window changes: a minimize or first show waiting for the old one is dropped.
    void MainFormChanged();
    void CloseOnTerminationSignals();

private:
    // The port's application, defined in the port's Application.cpp.
    class Port;
    std::unique_ptr<Port> port_;
};

}  // namespace tovrin::ui
