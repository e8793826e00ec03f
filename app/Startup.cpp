#include "app/Startup.h"

#include "app/ApplicationTitle.h"
#include "app/ErrorDisplay.h"
#include "platform/ui/Application.h"

namespace tovrin::app {

int RunTovrin(int argc, char** argv, ServiceHostSource serviceHost) {
    ui::TApplication application(argc, argv);
    application.SetTitle(ApplicationTitleFor(ui::TApplication::ExecutablePath()));
    InstallErrorDisplay();
    try {
        TForm1 form1(std::move(serviceHost));
        application.SetMainForm(form1);
        application.CloseOnTerminationSignals();
        return application.Run();
    } catch (...) {
        // Nothing in the program caught it: the last-resort box, then exit code 1.
        return ReportFatalError(std::current_exception());
    }
}

}  // namespace tovrin::app
