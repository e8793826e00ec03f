#pragma once
// Reading message boxes through their windows, in this process or another:
// the caption is the box window's text, the message the text of its static
// control that is not the icon. (Windows numbers that control 0xFFFF, Wine
// 100, so it is found by class and style rather than by number.)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace tovrin::testing {

inline std::string WindowText(HWND window) {
    // WM_GETTEXT works across processes for the system's own controls.
    const auto length = ::SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const auto copied = ::SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                       reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

inline std::string ClassOf(HWND window) {
    char name[64]{};
    const int length = ::GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

inline bool IsBoxWindow(HWND window) { return ClassOf(window) == "#32770"; }

// The message of a box: its one static control that shows text.
inline std::string BoxMessage(HWND box) {
    std::string message;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
            const auto style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
            if (ClassOf(child) != "Static" || (style & SS_TYPEMASK) == SS_ICON) return TRUE;
            *reinterpret_cast<std::string*>(found) = WindowText(child);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&message));
    return message;
}

// "caption|message" of a box.
inline std::string DescribeBox(HWND box) { return WindowText(box) + "|" + BoxMessage(box); }

// The top-level windows of a process, in z-order (topmost first).
inline std::vector<HWND> WindowsOfProcess(DWORD processId) {
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search{processId, {}};
    ::EnumWindows(
        [](HWND window, LPARAM state) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(state);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s.processId) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace tovrin::testing
