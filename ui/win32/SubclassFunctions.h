#pragma once
// Hooks on a window's messages, asked before the window's own procedure: the
// common controls' SetWindowSubclass, RemoveWindowSubclass and
// DefSubclassProc, found in COMCTL32.DLL at the first hook (SystemFunction.h)
// rather than imported, which would load the library and its visual styles
// before the program runs.
#include <windows.h>

#include <commctrl.h>

namespace tovrin::ui::win32 {

// A hook's procedure. It hands a message on with CallNextSubclass.
using SubclassProcedure = SUBCLASSPROC;

// Adds a hook, asked before those added earlier; for a procedure and id
// already hooked, only its data changes. False when the window could not be
// hooked: none, another thread's (whose messages never pass this thread's
// hooks), or without the common controls.
bool AddSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id, DWORD_PTR data) noexcept;

// Removes a hook; its own procedure may call this while it runs, and then
// still hand the message on. False when it was not there. Every hook goes
// after the window's WM_NCDESTROY.
bool RemoveSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id) noexcept;

// From inside a hook's procedure: the message given to the next hook added
// before it, or to the window's own procedure after the last.
LRESULT CallNextSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace tovrin::ui::win32
