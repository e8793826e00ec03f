#include "app/Startup.h"

#include <cstdio>

#include "app/ApplicationTitle.h"
#include "app/ErrorDisplay.h"
#include "app/fMain.h"
#include "app/LocationLookup.h"
#include "app/OneCopyClaim.h"
#include "app/ServiceHost.h"
#include "app/WindowCommands.h"
#include "platform/ProgramImage.h"
#include "platform/TerminationRequest.h"
#include "ui/Application.h"
#include "ui/BringToFront.h"
#include "ui/CommandLine.h"
#include "settings/ApplicationKey.h"
#include "settings/StorePlace.h"

namespace tovrin::app {
namespace {

// Below the copyright line of --version, as free programs say theirs.
constexpr const char* kLicenceNotice =
    "Tovrin is free software under the MIT License: you may use, copy, change and pass it on\n"
    "as that licence says. It comes with no warranty.";

}  // namespace

std::optional<SettingsLocation> UserSettingsLocation() {
    auto file = settings::StoreFileFor(kSettingsFolder);
    if (!file) return std::nullopt;
    return SettingsLocation{std::move(*file), settings::ApplicationKeyFor(platform::ExecutablePath())};
}

std::optional<int> AnswerCommandLine(int argc, char** argv, std::string_view version,
                                     std::string_view copyright) {
    const std::string notice = std::string(copyright) + "\n" + kLicenceNotice + "\n";
    const std::string description =
        "Shows the public IP address of this computer, as an address service on the web reports it,\n"
        "and fetches it again once per period. Right click the window (or the tray icon) for its menu;\n"
        "Settings... there holds the address service and every switch.\n" +
        std::string(settings::StorePlaceHelp());
    const auto answer = ui::CommandLineAnswer(argc, argv, ApplicationTitleFor(platform::ExecutablePath()), version,
                                              description, notice);
    if (!answer) return std::nullopt;
    const bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

int RunTovrin(int argc, char** argv, const std::string& builtInServiceHost, const std::string& builtInServiceHost6) {
    // First of all, so that a log-off during start-up is kept for the moment
    // the window can close instead of ending the process on the spot.
    platform::TerminationRequest::Install();
    ui::TApplication application(argc, argv);
    application.SetTitle(ApplicationTitleFor(platform::ExecutablePath()));
    InstallErrorDisplay();
    try {
        const auto settings = UserSettingsLocation();
        // Before the window exists, so that a second copy shows none.
        const auto oneCopy = ClaimOneCopyWhileTrayed(settings);
        if (oneCopy && oneCopy->AnotherCopyRuns()) return 0;
        TForm1 form1(ServiceHostFrom(settings, builtInServiceHost), settings);
        // A later start asks for the window as "Show Tovrin" in the tray menu does.
        if (oneCopy) oneCopy->OnAsked = [&form1] { ui::BringToFront(form1); };
        const WindowCommands commands(
            form1, settings, nullptr,
            builtInServiceHost6.empty() ? nullptr : ServiceHostFrom(settings, builtInServiceHost6, kServiceHost6Value,
                                                                        kServiceCert6Sha256Value),
            nullptr, builtInServiceHost, std::string(kDefaultLocationService));
        application.SetMainForm(form1);
        application.CloseOnTerminationSignals();
        return application.Run();
    } catch (...) {
        // Nothing in the program caught it: the last-resort box, then exit code 1.
        return ReportFatalError(std::current_exception());
    }
}

}  // namespace tovrin::app
