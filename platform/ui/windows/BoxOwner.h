#pragma once
// The window that owns the program's message boxes on Windows: the hidden
// application window, which the application object hands over once it has
// made it. Until then (and after it is gone) boxes have no owner.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tovrin::ui {

void SetModalBoxOwner(HWND owner) noexcept;

}  // namespace tovrin::ui
