#pragma once
// The settings window: every value a user may set (SettingsForm.h), with
// "Test" and "Trust the certificate it shows now" for the services
// (ServiceProbe.h) and "Run now" for the command on change (CommandTrial.h). One at a time, beside the main window, which goes on
// refreshing while it is open. Each port draws it natively: app/qt/ with Qt
// widgets, app/win32/ as a dialog from the program's resources.
#include <functional>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/SettingsForm.h"
#include "app/SettingsLocation.h"

namespace tovrin::ui {
class TForm;
}

namespace tovrin::app {

struct SettingsWindowEvents {
    // OK wrote what changed (WriteChangedSettings); the program makes the
    // switches act at once. Not called when nothing changed.
    std::function<void(const SettingsFormValues& before, const SettingsFormValues& after)> saved;
    // The address the main window shows now, for "Run now"; none before the
    // first (and when this is empty).
    std::function<std::optional<std::string>()> shownAddress{};
    // Where the address shown now is, as text (LocationNowLine); empty or
    // unset while it is not known.
    std::function<std::string()> locationNow{};
    // The built-in address service, for the proxy line while the first
    // entry of the list is empty (the built-in one is asked then).
    std::string builtInService{};
};

// The buttons beside the service list.
enum class ServiceListButton { Add, Remove, MoveUp, MoveDown };

// Opens the window over `owner`, filled from the store, or brings the one
// already open to the front. Returns once it is shown; OK, Cancel, Escape
// and its close box end it. Without `settings` (no home folder) it shows
// the values and saves nothing.
void ShowSettingsWindow(ui::TForm& owner, const std::optional<SettingsLocation>& settings,
                        SettingsWindowEvents events);

// Whether it is open; closes it without saving (the main window closes).
[[nodiscard]] bool SettingsWindowOpen();
void CloseSettingsWindow();

namespace ForTesting {
// Drives the open window as a user would, through its real controls.
struct SettingsWindowProbe {
    // A field of a service family's (FamilyOf) is typed in, and its Test
    // and Trust clicked, with that family shown, as a user must.
    static void SetText(SettingsField field, const std::string& text);
    static void SetChecked(SettingsField field, bool on);
    [[nodiscard]] static std::string Text(SettingsField field);
    [[nodiscard]] static bool Checked(SettingsField field);
    // What the label beside the field says (empty: nothing wrong).
    [[nodiscard]] static std::string Problem(SettingsField field);
    // "Test" beside a service field (ServiceHost or ServiceHost6), and what
    // the window then shows of the outcome.
    static void ClickTest(SettingsField service);
    [[nodiscard]] static std::string TestOutcome(SettingsField service);
    // "Trust the certificate it shows now": the certificate is shown for the
    // user to confirm; `confirm` answers that question (Yes puts its hash in
    // the pin field), and the shown text is returned.
    static std::string ClickTrust(SettingsField service, bool confirm);
    // "Run now" beside the command on change, and what the window then shows.
    // The service list of the family shown: its entries, the one selected
    // (whose text the family's field, ServiceHost or ServiceHost6, edits,
    // and which Test and Trust ask), its buttons.
    [[nodiscard]] static std::vector<std::string> Services();
    [[nodiscard]] static std::size_t SelectedService();
    static void SelectService(std::size_t entry);
    static void ClickList(ServiceListButton button);
    [[nodiscard]] static bool ListEnabled(ServiceListButton button);
    // The selector above the list: which family's list, field and pin are shown.
    static void ShowFamily(ServiceFamily family);
    [[nodiscard]] static ServiceFamily ShownFamily();
    // The read-only lines: where the address is, and the proxy in use.
    [[nodiscard]] static std::string LocationNow();
    [[nodiscard]] static std::string ProxyInUse();
    static void ClickRunNow();
    [[nodiscard]] static std::string RunNowOutcome();
    static void ClickOk();
    static void ClickCancel();
};
}  // namespace ForTesting

}  // namespace tovrin::app
