#pragma once
// An icon of the program in the notification area, with its own hidden
// window for what the shell reports about it; shared by the tray icon and the
// change notices. Not for the program's code.
#include <functional>
#include <string>
#include <string_view>

#include "ui/win32/Win32Window.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::ui::win32 {

// What the notification area keeps of a text, terminating NUL left out.
inline constexpr std::size_t kNotifyTipChars = 127;
inline constexpr std::size_t kNotifyBalloonTitleChars = 63;
inline constexpr std::size_t kNotifyBalloonTextChars = 255;

// The window class of the icons' windows, and the names of the tray icon's
// and the change notices' windows; tests find the program's icons by them.
inline constexpr const char* kNotifyIconWindowClass = "TovrinNotifyIconWindow";
inline constexpr const char* kTrayIconWindowName = "Tovrin tray icon";
inline constexpr const char* kNoticeIconWindowName = "Tovrin change notices";
// The message the shell sends to that window about the icon (lParam: what happened).
inline constexpr UINT kNotifyIconMessage = WM_APP + 1;
// The tray icon's number among the program's icons, and the command of its
// menu's first item (each item's is this plus its MenuItemId).
inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayFirstCommand = 100;

class NotifyIcon {
public:
    // `id` tells the program's icons apart, `windowName` their windows.
    // `onEvent` hears the mouse and balloon messages of the icon; `onCommand`
    // the commands of a menu the window owns.
    NotifyIcon(UINT id, const char* windowName, std::function<void(UINT event)> onEvent,
               std::function<void(UINT command)> onCommand);
    ~NotifyIcon();
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    // Puts the icon in the notification area; false when the shell refuses
    // (no notification area). The icon comes back by itself when the shell
    // starts again.
    bool Add();
    void Remove() noexcept;
    [[nodiscard]] bool Added() const noexcept { return added_; }

    // Texts are the program's 8-bit text; what does not fit is cut.
    void SetTip(std::string_view tip);
    [[nodiscard]] const std::string& Tip() const noexcept { return tip_; }
    bool ShowBalloon(std::string_view title, std::string_view text);
    // Takes the icon away after `ms` milliseconds, unless it goes before.
    void RemoveAfter(UINT ms) noexcept;

    // The program's icon, or the same with every pixel dimmed (DimmedIcon.h).
    void SetDimmed(bool dimmed);
    // The icon the notification area is given.
    [[nodiscard]] HICON CurrentIcon() const noexcept;

    [[nodiscard]] HWND Window() const noexcept { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    UINT id_;
    std::function<void(UINT)> onEvent_;
    std::function<void(UINT)> onCommand_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    platform::OwnedIcon dimmedIcon_;  // made the first time it is needed
    bool dimmed_ = false;
    std::string tip_;
    bool added_ = false;
};

// Whether the program's tray icon is in the notification area now.
[[nodiscard]] bool TrayIconShown() noexcept;
void SetTrayIconShown(bool shown) noexcept;

}  // namespace tovrin::ui::win32
