#pragma once
// What a user sees of a control and does to it, read from and done to the
// real native widget: Qt's widgets on Linux, the Windows controls under Wine.
// One implementation per port (qt/, win32/); the window layer's own code is
// not asked, so that a test sees what the user would.
#include <string>
#include <string_view>

#include "ui/NativeWidget.h"

namespace tovrin::test {

using ui::NativeWidget;

// The text a control shows, as the program's 8-bit text with its line breaks
// written CR LF (Qt's text boxes hold a line break as one LF).
[[nodiscard]] std::string ShownText(NativeWidget widget);

// A text box's selection in the widget's own positions (a line break counts
// as the widget counts it); start == end is a caret without a selection.
struct Selection {
    int start = 0;
    int end = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};
[[nodiscard]] Selection SelectionOf(NativeWidget box);
void Select(NativeWidget box, Selection selection);
// The selected text of a one-line box.
[[nodiscard]] std::string SelectedText(NativeWidget box);

// The control that has the keyboard focus; null for none.
[[nodiscard]] NativeWidget FocusedWidget();

// Tab and Shift+Tab to the focused control, handled as the program's loop
// handles keys.
void PressTab();
void PressShiftTab();

// A click of the left mouse button inside `widget`.
void Click(NativeWidget widget);

// The user typing into a text box: `keys` are printable characters, and
// '\r' for the Enter key. Typed at the start of what the box shows, at its
// end, or over the whole of it (nothing typed: the Delete key).
void TypeAtStart(NativeWidget box, std::string_view keys);
void TypeAtEnd(NativeWidget box, std::string_view keys);
void ReplaceAll(NativeWidget box, std::string_view keys);

}  // namespace tovrin::test
