#pragma once
// Functions of Windows' own libraries that only an opt-in part of the window
// layer calls, found at their first call. A library the program imports is
// loaded at every start, with every library it imports in turn: the shell's
// brings seven more, for the notification area that is off unless chosen.
#include <windows.h>

namespace tovrin::ui::win32 {

// The function `name` of the system library `library` (looked for in the
// system folder only, so no file beside the program stands in for it),
// loaded on the first call and kept for the rest of the run; null when
// either is missing.
[[nodiscard]] FARPROC SystemFunction(const char* library, const char* name) noexcept;

}  // namespace tovrin::ui::win32
