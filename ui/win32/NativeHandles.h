#pragma once
// The handles of this port that the shared headers hand out (NativeWidget.h,
// UiTestSeam.h): window handles, only declared, so that <windows.h> does not
// come in with them.
struct HWND__;

namespace tovrin::ui {

// A window handle (HWND).
using NativeWidget = HWND__*;

namespace ForTesting {
// A message box as its observer gets it: the box's window (its caption is the
// window text, its message the text of a static control).
using ModalBox = HWND__*;
}  // namespace ForTesting

}  // namespace tovrin::ui
