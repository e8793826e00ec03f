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

    NativeForm() = default;
    NativeForm(const NativeForm&) = delete;
    NativeForm& operator=(const NativeForm&) = delete;
    virtual ~NativeForm() = default;

    virtual void SetCaption(std::string_view caption) = 0;
    [[nodiscard]] virtual std::string Caption() const = 0;
    virtual void SetPosition(int left, int top) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    [[nodiscard]] virtual Rect Frame() const = 0;
    [[nodiscard]] virtual int ClientWidth() const = 0;
    [[nodiscard]] virtual int ClientHeight() const = 0;
    [[nodiscard]] virtual WindowState State() const = 0;
    virtual void SetState(WindowState state) = 0;
    [[nodiscard]] virtual bool Visible() const = 0;
    [[nodiscard]] virtual bool Enabled() const = 0;
    // Puts the window on the screen in the state it is to take, and activates it.
    virtual void Show() = 0;
    // Asks the window to close, the way its close box does.
    virtual void AskToClose() = 0;
    [[nodiscard]] virtual WindowPlacement GetPlacement() const = 0;
    virtual void SetPlacement(const WindowPlacement& placement) = 0;
    [[nodiscard]] virtual NativeWidget Widget() noexcept = 0;
};

// A hidden, fixed tool window with a caption and a close box.
[[nodiscard]] std::unique_ptr<NativeForm> MakeNativeForm(NativeForm::Events events);

}  // namespace tovrin::ui
