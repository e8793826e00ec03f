#pragma once
// Hooks on a window's messages, asked before the window's own procedure:
// what the common controls' SetWindowSubclass gives, without that library.
// Loaded at start, the common controls library registers every common
// control and sets up visual styles (about 1.7 MB of memory under Wine)
// for a program that uses none of them.
#include <windows.h>

namespace tovrin::ui::win32 {

// A hook's procedure: a SUBCLASSPROC's shape. It hands a message on with
// CallNextSubclass.
using SubclassProcedure = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR id, DWORD_PTR data);

// Adds a hook, asked before those added earlier; for a procedure and id
// already hooked, only its data changes. False when the window could not be
// hooked, as another thread's. The window's procedure is replaced with a
// Unicode one, as SetWindowSubclass does.
bool AddSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id, DWORD_PTR data) noexcept;

// Removes a hook; its own procedure may call this while it runs, and then
// still hand the message on. False when it was not there. With the last hook
// gone the window's own procedure is put back, where no one has replaced
// ours since. Every hook goes after the window's WM_NCDESTROY.
bool RemoveSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id) noexcept;

// From inside a hook's procedure: the message given to the next hook added
// before it, or to the window's own procedure after the last.
LRESULT CallNextSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace tovrin::ui::win32
