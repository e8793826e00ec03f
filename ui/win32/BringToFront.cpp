#include "ui/BringToFront.h"

#include "ui/Form.h"
#include "ui/win32/Win32Window.h"

namespace tovrin::ui {

void BringToFront(TForm& form) {
    // Minimizing the program minimizes its application window (the taskbar
    // entry); it comes back first. The restore of a program started
    // minimized also brings its window's first show.
    const HWND application = win32::ApplicationWindow();
    if (application != nullptr && IsIconic(application) != FALSE) ShowWindow(application, SW_RESTORE);
    // A window not on the screen yet is shown the form's own way, so that a
    // first show still runs its show event.
    if (!form.Visible()) form.Show();
    const HWND window = form.Widget();
    // Out of the minimized state into the one it had before: normal or maximized.
    if (IsIconic(window) != FALSE) ShowWindow(window, SW_RESTORE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
}

}  // namespace tovrin::ui
