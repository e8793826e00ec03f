#pragma once
// The window system's own handle of a control or window, as far as the shared
// headers of the window layer hand it out (tests reach through it to the real
// thing, and accessibility names it). Only forward declarations here, so that
// no toolkit or system header comes in with them.
#ifdef _WIN32
struct HWND__;
#else
class QWidget;
#endif

namespace tovrin::ui {

#ifdef _WIN32
// A window handle (HWND).
using NativeWidget = HWND__*;
#else
using NativeWidget = QWidget*;
#endif

}  // namespace tovrin::ui
