// The tray menu on Windows: a right click on the icon opens the popup menu,
// which is read while it is open (through its window's MN_GETHMENU) and then
// closed again.
#include "tests/support/TrayMenu.h"

#include "ui/win32/NotifyIcon.h"

namespace tovrin::test {
namespace {

// The class of the window Windows opens for a popup menu.
constexpr const char* kPopupMenuClass = "#32768";
// How often the open menu is looked for from inside its own loop.
constexpr UINT kLookMs = 20;
// Windows' message for the menu of a popup menu window (winuser.h has it only for newer targets).
constexpr UINT kGetMenuOfPopup = 0x01E1;  // MN_GETHMENU

std::vector<std::string> gRead;
bool gDone = false;

HWND OwnWindow(const char* className, const char* windowName) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, className, windowName)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

std::vector<std::string> LinesOf(HMENU menu) {
    std::vector<std::string> lines;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        MENUITEMINFOA item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = sizeof text - 1;
        if (GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item) == FALSE) {
            lines.emplace_back("(unreadable)");
            continue;
        }
        if ((item.fType & MFT_SEPARATOR) != 0) {
            lines.emplace_back("-");
            continue;
        }
        std::string line = text;
        if ((item.fState & MFS_CHECKED) != 0) line += " [x]";
        if ((item.fState & MFS_DISABLED) != 0) line += " (disabled)";
        lines.push_back(std::move(line));
    }
    return lines;
}

// Runs inside the menu's own loop: reads the open menu, then closes it.
void CALLBACK LookForTheMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND popup = OwnWindow(kPopupMenuClass, nullptr);
    if (popup == nullptr || IsWindowVisible(popup) == FALSE) return;
    KillTimer(nullptr, timer);
    if (const auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, kGetMenuOfPopup, 0, 0))) gRead = LinesOf(menu);
    gDone = true;
    EndMenu();
}

}  // namespace

std::vector<std::string> TrayMenuAsShown([[maybe_unused]] const ui::TTrayIcon& tray) {
    const HWND icon = OwnWindow(ui::win32::kNotifyIconWindowClass, ui::win32::kTrayIconWindowName);
    if (icon == nullptr) return {};
    gRead.clear();
    gDone = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, kLookMs, LookForTheMenu);
    // The right click returns once the menu has closed.
    SendMessageA(icon, ui::win32::kNotifyIconMessage, ui::win32::kTrayIconId, WM_RBUTTONUP);
    if (!gDone) KillTimer(nullptr, timer);
    return gRead;
}

}  // namespace tovrin::test
