#pragma once
// What the main window offers of its own, whatever the switches say:
// "Refresh now", on F5 and in the window's menu, and in that menu the
// switches of the tray menu too, so that a tray icon switched off can be
// switched on again from the window. Neither changes how the window looks,
// and each acts only when the user asks. The desktop extras
// (DesktopExtras.h) start when the settings switch one of them on or name a
// command on change, or when the user switches one on here.
#include <memory>
#include <optional>
#include <string>

#include "app/DesktopExtras.h"
#include "app/Menus.h"
#include "app/OptInSwitches.h"
#include "app/SettingsForm.h"
#include "app/SettingsLocation.h"
#include "app/fMain.h"
#include "ui/WindowMenu.h"

namespace tovrin::app {

class WindowCommands {
public:
    // Reads the switches and the command on change from `settings`, where
    // the menu also writes the switches back; without it they last for this run only. The extras' notices go
    // to `sink`, the desktop's notification service when it is empty.
    // `serviceHost6` is the IPv6 address service the extras ask while
    // ShowIPv6 is on; without it no IPv6 address is fetched. They watch the
    // network through `makeNetworkSource`, the system's when empty.
    // `builtInService` is the service asked while none is set, for the
    // settings window's proxy line. With ShowLocation on they ask
    // `builtInLocationService` where a new address is when the settings
    // name no LocationService; with none, nothing is asked.
    WindowCommands(TForm1& form, std::optional<SettingsLocation> settings, NoticeSink sink = nullptr,
                   ServiceHostSource serviceHost6 = nullptr, ui::NetworkChangeSourceMaker makeNetworkSource = nullptr,
                   std::string builtInService = {}, std::string builtInLocationService = {});
    ~WindowCommands();
    WindowCommands(const WindowCommands&) = delete;
    WindowCommands& operator=(const WindowCommands&) = delete;

    // The extras, once a switch is on; null before.
    [[nodiscard]] DesktopExtras* Extras() const noexcept { return extras_.get(); }
    [[nodiscard]] ui::TWindowMenu& Menu() noexcept { return menu_; }

    // Takes switches that are stored already (the settings window wrote
    // them) as the menus take theirs, at once and without writing them
    // again: the extras start when one is on, and follow them once they run.
    void TakeSwitches(const OptIns& switches);
    // Takes a command on change that is stored already (the settings window
    // wrote it): from the next change on it is the one run; a blank one
    // names none (ChangeCommand.h). The extras start for it.
    void TakeChangeCommand(const std::string& commandLine);

private:
    // A switch flipped in the window's menu: as in the tray menu once the
    // extras run; before, it is written back and starts them.
    void Switch(std::string_view name, bool on);
    void StartExtras(OptIns switches);
    // "Settings..." in either menu; OK there makes the switches it changed act
    // at once, as their menu items would.
    void OpenSettings();
    // "History..." in either menu: the history as it stands now.
    void OpenHistory();
    void SettingsSaved(const SettingsFormValues& before, const SettingsFormValues& after);
    // The menu's check marks as the switches stand.
    void ShowSwitches();

    TForm1& form_;
    std::optional<SettingsLocation> settings_;
    NoticeSink sink_;
    ServiceHostSource serviceHost6_;
    std::string builtInLocationService_;
    ui::NetworkChangeSourceMaker makeNetworkSource_;
    std::string builtInService_;
    // Read at start-up (ChangeCommand.h), and taken anew from the settings window.
    std::optional<std::string> changeCommand_;
    std::unique_ptr<DesktopExtras> extras_;
    ui::TWindowMenu menu_;
};

}  // namespace tovrin::app
