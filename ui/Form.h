#pragma once
// A top-level window: a fixed tool window whose show, close-query and destroy events the program
// and its form storage hook.
#include <functional>
#include <string>
#include <string_view>

#include "ui/Geometry.h"
#include "ui/NativeForm.h"
#include "ui/NativeWidget.h"
#include "ui/WindowPlacement.h"

namespace tovrin::ui {

class TForm {
public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Runs while the window is still hidden, before it first becomes visible.
    std::function<void()> OnShow;
    // Asked before the window closes; may clear the flag to keep it open.
    std::function<void(bool& canClose)> OnCloseQuery;
    // Runs once when the window is torn down, while its controls still exist.
    std::function<void()> OnDestroy;
    // Called when a close has been allowed; the application ends its loop.
    std::function<void()> OnClosed;

    void SetCaption(std::string_view caption);
    [[nodiscard]] std::string Caption() const;

    // The outer top-left corner in screen pixels, and the inner size.
    void SetPosition(int left, int top);
    void SetClientSize(int width, int height);
    [[nodiscard]] int Left() const;
    [[nodiscard]] int Top() const;
    // The outer size, frame included where the window system reports it.
    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;
    [[nodiscard]] int ClientWidth() const;
    [[nodiscard]] int ClientHeight() const;

    // While the window is hidden: the state it takes when it is shown.
    [[nodiscard]] WindowState State() const;
    void SetState(WindowState state);
    [[nodiscard]] bool Visible() const;
    [[nodiscard]] bool Enabled() const;

    // The first call runs OnShow while the window is hidden, then shows it.
    void Show();
    // Every way of closing ends here: the close query, then the end of the run.
    void Close();
    // Runs OnDestroy once; the destructor does it too when nobody did.
    void Destroy();

    // The placement record of the window, and applying one. Applying keeps the
    // window on a screen that exists now: a position left on a monitor that is
    // gone is moved onto the nearest screen. A fixed-size window keeps its size.
    [[nodiscard]] WindowPlacement GetPlacement() const;
    void SetPlacement(const WindowPlacement& placement);

    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    [[nodiscard]] bool RunCloseQuery();
    [[nodiscard]] bool CloseAsked();
    void SessionEnding();
    void SessionEnded(bool ending);

    // A form is new until its first show, and shown until it is destroyed;
    // one that is never shown can be destroyed all the same. OnShow runs at
    // the step from new to shown, OnDestroy at the step to destroyed, each once.
    enum class Stage { New, Shown, Destroyed };
    Stage stage_ = Stage::New;
    // The close query has run for a log-off or shutdown and allowed the
    // close: the close that follows is that same close, and the session's
    // end closes the window without asking again. Cleared when the session
    // goes on after all.
    bool sessionCloseAllowed_ = false;
    NativeForm native_;
};

}  // namespace tovrin::ui
