#pragma once
// What the Windows window layer's own files share; not for the program's code.
#include <windows.h>

#include <string>
#include <string_view>

#include "ui/Fonts.h"
#include "platform/win32/WideText.h"

namespace tovrin::ui::win32 {

// The application's hidden window, which owns every form and stands for the
// program in the taskbar; null while there is no application object.
[[nodiscard]] HWND ApplicationWindow() noexcept;

// A control that wants the notifications its form receives about it
// (WM_COMMAND from an edit box, say). The control's window keeps a pointer to
// it in GWLP_USERDATA.
class ControlSink {
public:
    ControlSink() = default;
    ControlSink(const ControlSink&) = delete;
    ControlSink& operator=(const ControlSink&) = delete;
    virtual ~ControlSink() = default;
    virtual void Notified(unsigned code) = 0;
    // Whether the whole text is selected when the keyboard brings the focus.
    [[nodiscard]] virtual bool SelectsAllOnKeyboardFocus() const noexcept { return false; }
};

void AttachSink(HWND control, ControlSink* sink) noexcept;
[[nodiscard]] ControlSink* SinkOf(HWND control) noexcept;

// Handles the keys that move the focus between the controls of a form (Tab,
// Shift+Tab) before the message is dispatched; true when it took the message.
bool TranslateFormKey(const MSG& message);

// The system command of the window's menu's first item (WindowMenu.h); the
// others follow in the order of their MenuItemId, kWindowMenuCommandStep apart. The
// system's own commands start at SC_SIZE (0xF000), and it keeps the low four
// bits of a system command for itself.
inline constexpr UINT kWindowMenuFirstCommand = 0x0100;
inline constexpr UINT kWindowMenuCommandStep = 0x10;

// Handles a key of the window's menu (WindowMenu.h) pressed in a window
// that has one, before the message is dispatched; true when it took the message.
bool TranslateWindowMenuKey(const MSG& message);

// A window's text as bytes of the ANSI code page.
[[nodiscard]] std::string WindowTextOf(HWND window);

// The GDI font of a font the window layer asks for; kept for the run.
[[nodiscard]] HFONT FontHandleFor(const FontChoice& wanted);

// UTF-8 to UTF-16, for the program's fixed texts.
using ::tovrin::platform::WideFromUtf8;

}  // namespace tovrin::ui::win32
