// Reading and driving the Windows controls as a user would: the messages
// the keyboard and the mouse bring them.
#include "tests/support/NativeWidgets.h"

#include "ui/win32/Win32Window.h"
#include "tests/support/PumpUntil.h"

namespace tovrin::test {
namespace {

// A key as the keyboard gives it, with Shift held or not, through the loop.
void PressKey(WPARAM key, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
    PumpPending();
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

// Keys typed one by one into the box's caret: '\r' is the Enter key.
void Type(HWND box, std::string_view keys) {
    for (const char key : keys) SendMessageA(box, WM_CHAR, static_cast<unsigned char>(key), 1);
}

void PlaceCaret(HWND box, int at) {
    SetFocus(box);
    SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(at), at);
}

}  // namespace

std::string ShownText(NativeWidget widget) { return ui::win32::WindowTextOf(widget); }

Selection SelectionOf(NativeWidget box) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

void Select(NativeWidget box, Selection selection) {
    SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(selection.start), selection.end);
}

std::string SelectedText(NativeWidget box) {
    const Selection selection = SelectionOf(box);
    const std::string text = ShownText(box);
    if (selection.start < 0 || selection.end < selection.start || static_cast<std::size_t>(selection.end) > text.size()) {
        return {};
    }
    return text.substr(static_cast<std::size_t>(selection.start),
                       static_cast<std::size_t>(selection.end - selection.start));
}

NativeWidget FocusedWidget() { return GetFocus(); }

void PressTab() { PressKey(VK_TAB, false); }

void PressShiftTab() { PressKey(VK_TAB, true); }

void Click(NativeWidget widget) {
    constexpr LPARAM kInside = MAKELPARAM(2, 2);
    SendMessageA(widget, WM_LBUTTONDOWN, MK_LBUTTON, kInside);
    SendMessageA(widget, WM_LBUTTONUP, 0, kInside);
    PumpPending();
}

void TypeAtStart(NativeWidget box, std::string_view keys) {
    PlaceCaret(box, 0);
    Type(box, keys);
}

void TypeAtEnd(NativeWidget box, std::string_view keys) {
    PlaceCaret(box, GetWindowTextLengthA(box));
    Type(box, keys);
}

void ReplaceAll(NativeWidget box, std::string_view keys) {
    SetFocus(box);
    SendMessageA(box, EM_SETSEL, 0, -1);
    if (keys.empty()) {
        SendMessageA(box, WM_KEYDOWN, VK_DELETE, 1);
    } else {
        Type(box, keys);
    }
}

}  // namespace tovrin::test
