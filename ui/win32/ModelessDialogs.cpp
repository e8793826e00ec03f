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

}  // namespace tovrin::ui::win32
