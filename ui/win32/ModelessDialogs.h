#pragma once
// Dialog windows that stay open beside the others (made by CreateDialog, not
// DialogBox) have no loop of their own: the program's loop hands them their
// keyboard messages (Tab, Enter, Escape, the arrows) through IsDialogMessage
// before anything else sees them. The window layer knows nothing of what
// the dialogs are.
#include <windows.h>

namespace tovrin::ui::win32 {

// From its creation until its WM_DESTROY.
void AddModelessDialog(HWND dialog);
void RemoveModelessDialog(HWND dialog) noexcept;

// Hands `message` to the dialog it is for, if any; true when the dialog took it.
bool TranslateModelessDialogMessage(MSG& message);

// Moves `dialog` over the middle of `owner`, kept on the work area of the
// screen `owner` is on; left where it is without an owner.
void PlaceDialogOver(HWND dialog, HWND owner);
// Shows `dialog`, restored if it was minimised, in front of the others.
void BringDialogToFront(HWND dialog);

}  // namespace tovrin::ui::win32
