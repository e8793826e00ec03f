#pragma once
// A window of the program's that opens as a modeless dialog from its
// resources, one of a kind at a time, over the main window. The object goes
// with its window: the dialog's procedure deletes it at WM_DESTROY.
#include <windows.h>

#include "base/Exception.h"
#include "ui/win32/ModelessDialogs.h"

namespace tovrin::app::win32 {

// Makes the window of `dialog` (which `open` then points to), its procedure
// Dialog::Procedure given `dialog` as the WM_INITDIALOG parameter, and shows
// it over `owner`. Raises EOutOfResources when no window can be made.
template <class Dialog>
void OpenDialog(Dialog*& open, Dialog* dialog, int resource, HWND owner) {
    open = dialog;
    const HWND hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), owner,
                                         Dialog::Procedure, reinterpret_cast<LPARAM>(dialog));
    if (hwnd == nullptr) {
        // A window that was made and went again has let go of the object already.
        if (open == dialog) {
            open = nullptr;
            delete dialog;
        }
        throw EOutOfResources("Error creating window");
    }
    ui::win32::AddModelessDialog(hwnd);
    ui::win32::PlaceDialogOver(hwnd, owner);
    ui::win32::BringDialogToFront(hwnd);
}

// A click on one of `dialog`'s buttons as the user makes one: none on a
// greyed button (the windows' probes drive them so).
inline void ClickAsUser(HWND dialog, int id) {
    const HWND button = GetDlgItem(dialog, id);
    if (IsWindowEnabled(button) != FALSE) SendMessageA(button, BM_CLICK, 0, 0);
}

}  // namespace tovrin::app::win32
