#include "ui/win32/ModelessDialogs.h"

#include <algorithm>
#include <vector>

namespace tovrin::ui::win32 {
namespace {

// Few at any time (one per kind of window the program opens).
std::vector<HWND>& Dialogs() {
    static std::vector<HWND> dialogs;
    return dialogs;
}

}  // namespace

void AddModelessDialog(HWND dialog) {
    if (dialog == nullptr) return;
    auto& dialogs = Dialogs();
    if (std::find(dialogs.begin(), dialogs.end(), dialog) == dialogs.end()) dialogs.push_back(dialog);
}

void RemoveModelessDialog(HWND dialog) noexcept { std::erase(Dialogs(), dialog); }

bool TranslateModelessDialogMessage(MSG& message) {
    if (message.hwnd == nullptr) return false;  // a thread message is nobody's dialog's
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (const HWND dialog : Dialogs()) {
        // The loop reads its messages with the "A" functions, so the
        // characters are the ANSI code page's. IsDialogMessage dispatches what
        // it takes, which may close the dialog: the search ends there.
        if (dialog == root) return IsDialogMessageA(dialog, &message) != FALSE;
    }
    return false;
}

void PlaceDialogOver(HWND dialog, HWND owner) {
    RECT mine{};
    RECT theirs{};
    if (GetWindowRect(dialog, &mine) == 0 || owner == nullptr || GetWindowRect(owner, &theirs) == 0) return;
    const LONG width = mine.right - mine.left;
    const LONG height = mine.bottom - mine.top;
    LONG left = (theirs.left + theirs.right) / 2 - width / 2;
    LONG top = (theirs.top + theirs.bottom) / 2 - height / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor) != 0) {
        const RECT& area = monitor.rcWork;
        left = std::max(area.left, std::min(left, area.right - width));
        top = std::max(area.top, std::min(top, area.bottom - height));
    }
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BringDialogToFront(HWND dialog) {
    if (IsIconic(dialog) != FALSE) ShowWindow(dialog, SW_RESTORE);
    ShowWindow(dialog, SW_SHOW);
    BringWindowToTop(dialog);
    SetForegroundWindow(dialog);
}

}  // namespace tovrin::ui::win32
