#pragma once
// What a screen reader reads of a window: its accessible name and
// description, asked through Windows' accessibility layer as a screen reader
// asks (COM, started on this thread at the first question).
#include <windows.h>

#include <string>

namespace tovrin::test {

[[nodiscard]] std::wstring AccessibleName(HWND hwnd);
[[nodiscard]] std::wstring AccessibleDescription(HWND hwnd);

}  // namespace tovrin::test
