#pragma once
// What only tests reach into in the window layer: watching message boxes,
// refusing timers, and letting go of the main window between two tests.
#include <functional>

#ifdef _WIN32
struct HWND__;
#else
class QWidget;
#endif

namespace tovrin::ui::ForTesting {

// A message box as its observer gets it: the box's window on Windows (its
// caption is the window text, its message the text of a static control), the
// QMessageBox elsewhere.
#ifdef _WIN32
using ModalBox = HWND__*;
#else
using ModalBox = QWidget&;
#endif

// Called with each message box once its loop runs; tests read and close
// boxes here. An empty observer removes it.
void SetModalBoxObserver(std::function<void(ModalBox box)> observer);

// How many timers the program may hold at once; lowered to see a refusal.
// Negative means no limit of our own.
void SetSystemTimerLimit(int limit) noexcept;

// Forgets the application's main window (and a minimize waiting for it), so
// that a test can tear its window down and give the next test a new one.
void ClearMainForm() noexcept;

}  // namespace tovrin::ui::ForTesting
