#pragma once
// Brings a form back in front of the user from wherever it is: minimized,
// behind other windows, or on another workspace.
namespace tovrin::ui {

class TForm;

// Restores a minimized window to its normal or maximized state, raises it
// and asks the window manager to give it the focus.
void BringToFront(TForm& form);

}  // namespace tovrin::ui
