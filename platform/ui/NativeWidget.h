#pragma once
// The window system's own handles, as far as the shared headers of the window
// layer hand them out: a control or window (tests reach through it to the
// real thing, and accessibility names it), and a font. Only forward
// declarations here, so that no toolkit or system header comes in with them.
#ifdef _WIN32
struct HWND__;
struct HFONT__;
#else
class QWidget;
class QFont;
#endif

namespace tovrin::ui {

#ifdef _WIN32
// A window handle (HWND).
using NativeWidget = HWND__*;
// A font handle (HFONT); the window layer owns it and keeps it for the run.
using NativeFont = HFONT__*;
#else
using NativeWidget = QWidget*;
using NativeFont = QFont;
#endif

}  // namespace tovrin::ui
