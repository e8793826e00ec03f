#pragma once
// "Start at login" in the tray menu over what the system really holds: the
// fixture of the cases both ports run (StartAtLoginMenuTest.cpp). Each port
// gives the system's side, and the application the window runs in, in its
// own test list's folder: the autostart entry in a temporary XDG_CONFIG_HOME
// (linux/StartAtLoginAutostartTest.cpp), the Run value in the registry of the
// test's Wine prefix (win32/StartAtLoginRunValueTest.cpp).
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/Menus.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"

namespace tovrin::app::start_at_login {

using Probe = ui::ForTesting::TrayProbe;

// The application the test's window runs in.
ui::TApplication& Application();

// The system's side, reached as an installer or the user would reach it.
class SystemState {
public:
    SystemState();
    ~SystemState();
    SystemState(const SystemState&) = delete;
    SystemState& operator=(const SystemState&) = delete;

    // The entry an installer or the package writes, by hand.
    void SetOnByHand() const;
    // An entry that does not start this program: another copy's, or one
    // switched off in the desktop's settings.
    void SetOtherProgramByHand() const;
    void SetOffByHand() const;

    [[nodiscard]] bool Present() const;
    // What the program wrote names the program, quoted.
    [[nodiscard]] bool NamesThisProgram() const;

private:
    // The scratch folder that stands for the user's configuration folder,
    // where the port keeps the entry in a file; empty where it has none.
    std::string folder_;
};

class StartAtLoginMenuTest : public ::testing::Test {
protected:
    StartAtLoginMenuTest() : form([] { return ServiceHostChoice("127.0.0.1:9"); }) {
        ui::SetFailureReporter([this](const void*, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Exception& e) {
                failures.push_back(e.Message());
            }
        });
        Application().SetMainForm(form);
    }
    ~StartAtLoginMenuTest() override {
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
    }

    [[nodiscard]] bool Checked() { return Probe::ItemChecked(extras->Tray(), Id(TrayItem::StartAtLogin)); }

    SystemState system;  // first: the extras read it as they start
    TForm1 form;
    std::unique_ptr<DesktopExtras> extras =
        std::make_unique<DesktopExtras>(form, std::nullopt, OptIns{.notifyOnChange = false, .trayIcon = true},
                                        [](const ChangeNoticeText&) {});
    std::vector<std::string> failures;
};

}  // namespace tovrin::app::start_at_login
