#pragma once
// The modal message box of the program. While it is open every other visible
// window of the program is disabled; its own event loop keeps timers and
// their refreshes going, so boxes can stack.
#include <string_view>

namespace tovrin::ui {

// Box styles as Windows message-box flag values: one OK button and the error icon,
// modal to the application, or task-modal without an owner for the last resort.
inline constexpr unsigned kErrorBoxFlags = 16;
inline constexpr unsigned kFatalErrorBoxFlags = 8208;

// Shows `text` (8-bit, CR LF line breaks) under `caption` and waits until the
// user closes the box, or until CloseModalBoxes does. Afterwards the windows it disabled are enabled again,
// and the window that was active and the focus come back. Characters that
// would act rather than show are written out (InertText.h). Once the program
// has been asked to end, no box opens: nobody is left to read it, and it
// would hold the end off.
void ShowModalBox(std::string_view text, std::string_view caption, unsigned flags);

// How many boxes are open now.
[[nodiscard]] int OpenModalBoxes() noexcept;

// Closes every open box, as if the user had pressed OK in each; their loops
// end as the calls that opened them unwind, newest first.
void CloseModalBoxes();

}  // namespace tovrin::ui
