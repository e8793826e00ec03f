// The program's entry: the application object, the main window, the loop.
#include "app/ApplicationTitle.h"
#include "app/fMain.h"
#include "platform/ui/Application.h"

#ifndef TOVRIN_SERVICE_HOST
#error "TOVRIN_SERVICE_HOST names the address service; the build sets it"
#endif

int main(int argc, char** argv) {
    using namespace tovrin;
    ui::TApplication application(argc, argv);
    application.SetTitle(app::ApplicationTitleFor(ui::TApplication::ExecutablePath()));
    app::TForm1 form1([] { return std::string(TOVRIN_SERVICE_HOST); });
    application.SetMainForm(form1);
    application.CloseOnTerminationSignals();
    return application.Run();
}
