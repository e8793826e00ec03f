#pragma once
// What only tests reach into in the window layer: watching message boxes,
// refusing timers, reading a timer's state, and letting go of the main
// window between two tests.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/NativeWidget.h"
#include "ui/TrayIcon.h"
#include "ui/WindowMenu.h"

namespace tovrin::ui::ForTesting {

// A message box as its observer gets it (ModalBox) is the port's type, named
// with its widget's in NativeHandles.h.

// Called with each message box once its loop runs; tests read and close
// boxes here. An empty observer removes it.
void SetModalBoxObserver(std::function<void(ModalBox box)> observer);

// How many timers the program may hold at once; lowered to see a refusal.
// Negative means no limit of our own.
void SetSystemTimerLimit(int limit) noexcept;

// Whether TTrayIcon::Available() says the desktop has a tray; none: as the
// desktop says.
void SetTrayAvailable(std::optional<bool> available) noexcept;

}  // namespace tovrin::ui::ForTesting

namespace tovrin::ui {
class TApplication;
class TTimer;
}

namespace tovrin::ui::ForTesting {

// A timer's state, which the program itself never reads back.
struct TimerProbe {
    [[nodiscard]] static std::uint32_t Interval(const TTimer& timer) noexcept;
    // Whether it holds a system timer: started, and not stopped since.
    [[nodiscard]] static bool Running(const TTimer& timer) noexcept;
    // When it was last started: its ticks fall on this plus whole intervals.
    [[nodiscard]] static std::chrono::steady_clock::time_point Phase(const TTimer& timer) noexcept;
};

// What the tray icon gives the desktop, read back from the native icon and
// menu, and a click on an item as the menu makes it.
struct TrayProbe {
    [[nodiscard]] static std::string ToolTip(const TTrayIcon& tray);
    [[nodiscard]] static std::string ItemText(const TTrayIcon& tray, MenuItemId id);
    [[nodiscard]] static bool ItemEnabled(const TTrayIcon& tray, MenuItemId id);
    [[nodiscard]] static bool ItemChecked(const TTrayIcon& tray, MenuItemId id);
    [[nodiscard]] static bool ItemVisible(const TTrayIcon& tray, MenuItemId id);
    static void Click(TTrayIcon& tray, MenuItemId id);
    // Opens the menu as a right click on the icon does, and closes it again.
    static void OpenMenu(TTrayIcon& tray);
    // The icon the desktop is given now, as 0xAARRGGBB pixels.
    [[nodiscard]] static std::vector<std::uint32_t> IconPixels(const TTrayIcon& tray);
};

// What the window's menu holds, read back from the native menu, and a choice
// as the menu makes it.
struct WindowMenuProbe {
    [[nodiscard]] static std::string ItemText(const TWindowMenu& menu, MenuItemId id);
    [[nodiscard]] static bool ItemEnabled(const TWindowMenu& menu, MenuItemId id);
    [[nodiscard]] static bool ItemChecked(const TWindowMenu& menu, MenuItemId id);
    [[nodiscard]] static bool ItemVisible(const TWindowMenu& menu, MenuItemId id);
    static void Click(TWindowMenu& menu, MenuItemId id);
};

// What the program never does itself: minimizing the whole program at once.
struct ApplicationProbe {
    static void Minimize(TApplication& application);
};

// Forgets the application's main window (and a minimize waiting for it), so
// that a test can tear its window down and give the next test a new one.
void ClearMainForm() noexcept;

}  // namespace tovrin::ui::ForTesting
