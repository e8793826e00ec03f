/*
 * Answers the form storage's questions about screen and program from the ui library's application
 * object. Instance may give null, so whatever goes through it tests for that first.
 */
#include "app/ApplicationFormHost.h"

#include "ui/Application.h"
#include "ui/Fonts.h"

namespace tovrin::app {

settings::ScreenSize ApplicationFormHost::PrimaryScreenSize() const {
    return {ui::TApplication::ScreenWidth(), ui::TApplication::ScreenHeight()};
}

int ApplicationFormHost::StartupPixelsPerInch() const {
    // Taken once, when first asked: the window was laid out for it.
    static const int pixelsPerInch = ui::ScreenPixelsPerInch();
    return pixelsPerInch;
}

bool ApplicationFormHost::IsMainForm(const ui::TForm& form) const {
    const ui::TApplication* application = ui::TApplication::Instance();
    // Until a main form is known, every form passes for it.
    return application == nullptr || application->MainForm() == nullptr || application->MainForm() == &form;
}

bool ApplicationFormHost::ProgramMinimized() const {
    // With no application the program counts as not minimized.
    const ui::TApplication* application = ui::TApplication::Instance();
    return application != nullptr && application->Minimized();
}

void ApplicationFormHost::MinimizeProgramAfterShow() {
    if (ui::TApplication* application = ui::TApplication::Instance()) application->PostMinimize();
}

}  // namespace tovrin::app
