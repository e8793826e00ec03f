#pragma once
// What each port gives a form (Form.h): the window itself, its geometry, its
// state and its placement as the window system has them. When the window is
// shown, closed, and what a close or the session's end runs, is the form's.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Geometry.h"
#include "ui/NativeWidget.h"
#include "ui/WindowPlacement.h"

namespace tovrin::ui {

class NativeForm {
public:
    // What the window system asks of the form.
    struct Events {
        // Someone asks the window to close (its close box, Alt+F4, the
        // taskbar, Close()): true when it may, and then it goes.
        std::function<bool()> closeAsked;
        // The session is about to end (log-off, shutdown): the window is
        // asked whether it may close, and always answers yes.
        std::function<void()> sessionEnding;
        // The session ends (true), or goes on after all (false).
        std::function<void(bool ending)> sessionEnded;
    };

    // A hidden, fixed tool window with a caption and a close box.
    explicit NativeForm(Events events);
    ~NativeForm();
    NativeForm(const NativeForm&) = delete;
    NativeForm& operator=(const NativeForm&) = delete;

    void SetCaption(std::string_view caption);
    [[nodiscard]] std::string Caption() const;
    void SetPosition(int left, int top);
    void SetClientSize(int width, int height);
    [[nodiscard]] Rect Frame() const;
    [[nodiscard]] int ClientWidth() const;
    [[nodiscard]] int ClientHeight() const;
    [[nodiscard]] WindowState State() const;
    void SetState(WindowState state);
    [[nodiscard]] bool Visible() const;
    [[nodiscard]] bool Enabled() const;
    // Puts the window on the screen in the state it is to take, and activates it.
    void Show();
    // Asks the window to close, the way its close box does.
    void AskToClose();
    [[nodiscard]] WindowPlacement GetPlacement() const;
    void SetPlacement(const WindowPlacement& placement);
    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    // The port's window, defined in the port's Form.cpp.
    class Port;
    std::unique_ptr<Port> port_;
};

}  // namespace tovrin::ui
