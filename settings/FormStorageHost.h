#pragma once
// What the form storage needs to know and do beyond its own window: the
// screen it stores positions for, whether its window is the program's main
// window, and minimizing the whole program. The program passes the running
// application's (app/ApplicationFormHost.h); tests pass their own.
namespace tovrin::ui {
class TForm;
}

namespace tovrin::settings {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

class FormStorageHost {
public:
    FormStorageHost() = default;
    FormStorageHost(const FormStorageHost&) = delete;
    FormStorageHost& operator=(const FormStorageHost&) = delete;
    virtual ~FormStorageHost() = default;

    // The primary screen's size in pixels, which names the positions kept
    // per resolution.
    [[nodiscard]] virtual ScreenSize PrimaryScreenSize() const = 0;
    // The screen's pixels per inch as the program found them at start-up;
    // a position stored at another resolution is not applied.
    [[nodiscard]] virtual int StartupPixelsPerInch() const = 0;
    // Whether `form` is the program's main window, or there is none yet.
    [[nodiscard]] virtual bool IsMainForm(const ui::TForm& form) const = 0;
    // Whether the whole program is minimized to its taskbar entry.
    [[nodiscard]] virtual bool ProgramMinimized() const = 0;
    // Minimizes the whole program once the show in progress has finished.
    virtual void MinimizeProgramAfterShow() = 0;
};

}  // namespace tovrin::settings
