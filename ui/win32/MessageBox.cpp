// The message box on Windows: MessageBoxA, owned by the application's window
// (or by none for the last resort), the thread's other windows disabled
// while it is open.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/MessageBox.h"
#include "ui/NativeMessageBox.h"
#include "ui/UiTestSeam.h"
#include "ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

// Moves a window without resizing, activating, redrawing it or changing its
// place in the z-order.
constexpr UINT kMoveOnlyFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
static_assert(kMoveOnlyFlags == 29);

std::function<void(ForTesting::ModalBox)> gObserver;
std::vector<HWND> gOpenBoxes;  // oldest first; null while a box is being made
HHOOK gBoxHook = nullptr;
UINT_PTR gObserverTimer = 0;
std::vector<HWND> gBoxesToObserve;

bool IsMessageBoxWindow(HWND window) {
    char className[16]{};
    return ::GetClassNameA(window, className, sizeof className) > 0 && std::strcmp(className, "#32770") == 0;
}

// Runs in the loop of the newest box: tells the observer of every box made
// since the last time.
void CALLBACK ObserveNewBoxes(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    if (timer == gObserverTimer) gObserverTimer = 0;
    std::vector<HWND> boxes;
    boxes.swap(gBoxesToObserve);
    for (HWND box : boxes) {
        if (gObserver && ::IsWindow(box)) gObserver(box);
    }
}

// Learns the window of the box being made, the first dialog window created
// on this thread once MessageBoxA has been called.
LRESULT CALLBACK WatchBoxCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && !gOpenBoxes.empty() && gOpenBoxes.back() == nullptr) {
        const auto window = reinterpret_cast<HWND>(wParam);
        const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        if ((create->lpcs->style & WS_CHILD) == 0 && IsMessageBoxWindow(window)) {
            gOpenBoxes.back() = window;
            if (gObserver) {
                gBoxesToObserve.push_back(window);
                if (gObserverTimer == 0) gObserverTimer = ::SetTimer(nullptr, 0, 0, ObserveNewBoxes);
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

struct ThreadWindows {
    std::vector<HWND> disabled;
};

BOOL CALLBACK DisableIfVisibleAndEnabled(HWND window, LPARAM state) {
    if (::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
        ::EnableWindow(window, FALSE);
        reinterpret_cast<ThreadWindows*>(state)->disabled.push_back(window);
    }
    return TRUE;
}

// Moves `window` to the centre of the monitor of `active` when it is on
// another one; returns whether it moved, and where it was.
bool MoveToMonitorOf(HWND window, HWND active, RECT& was) {
    if (window == nullptr || active == nullptr || window == active) return false;
    HMONITOR target = ::MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST);
    if (target == ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) || ::GetWindowRect(window, &was) == 0) {
        return false;
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoA(target, &monitor) == 0) return false;
    const LONG width = was.right - was.left;
    const LONG height = was.bottom - was.top;
    const LONG x = (monitor.rcMonitor.left + monitor.rcMonitor.right) / 2 - width / 2;
    const LONG y = (monitor.rcMonitor.top + monitor.rcMonitor.bottom) / 2 - height / 2;
    return ::SetWindowPos(window, nullptr, x, y, 0, 0, kMoveOnlyFlags) != 0;
}

}  // namespace

void ForTesting::SetModalBoxObserver(std::function<void(ModalBox)> observer) { gObserver = std::move(observer); }

int OpenModalBoxes() noexcept { return static_cast<int>(gOpenBoxes.size()); }

// Ending a box from outside it: its loop ends as soon as it runs again, the
// newest one at once, the older ones as the calls above them unwind.
void CloseModalBoxes() {
    for (auto box = gOpenBoxes.rbegin(); box != gOpenBoxes.rend(); ++box) {
        if (*box != nullptr && ::IsWindow(*box)) ::EndDialog(*box, IDOK);
    }
}

// MessageBoxA reads its texts in the ANSI code page.
TextReading NativeBoxTextReading() noexcept { return TextReading::AnsiCodePage; }

void NativeShowModalBox(const InertTextResult& text, const InertTextResult& caption, unsigned flags) {
    // A drag in progress ends: the window holding the mouse is told to let go.
    if (HWND capture = ::GetCapture()) ::SendMessageA(capture, WM_CANCELMODE, 0, 0);

    // The last-resort box is task-modal and has no owner; the others belong
    // to the program's hidden window, which is moved, if need be, to the
    // monitor the user works on so that the box opens there.
    const bool owned = (flags & MB_TASKMODAL) == 0;
    HWND active = ::GetActiveWindow();
    HWND owner = owned ? win32::ApplicationWindow() : nullptr;
    RECT ownerWas{};
    const bool ownerMoved = MoveToMonitorOf(owner, active, ownerWas);

    ThreadWindows windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), DisableIfVisibleAndEnabled, reinterpret_cast<LPARAM>(&windows));
    HWND focus = ::GetFocus();

    gOpenBoxes.push_back(nullptr);
    const bool hooked = gBoxHook == nullptr;
    if (hooked) gBoxHook = ::SetWindowsHookExA(WH_CBT, WatchBoxCreation, nullptr, ::GetCurrentThreadId());
    ::MessageBoxA(owner, text.text.c_str(), caption.text.c_str(), flags);
    if (hooked && gBoxHook != nullptr) {
        ::UnhookWindowsHookEx(gBoxHook);
        gBoxHook = nullptr;
    }
    gOpenBoxes.pop_back();

    if (ownerMoved && ::IsWindow(owner)) {
        const LONG width = ownerWas.right - ownerWas.left;
        const LONG height = ownerWas.bottom - ownerWas.top;
        RECT now{};
        ::GetWindowRect(owner, &now);
        ::SetWindowPos(owner, nullptr, ownerWas.left + width / 2 - (now.right - now.left) / 2,
                       ownerWas.top + height / 2 - (now.bottom - now.top) / 2, 0, 0, kMoveOnlyFlags);
    }
    for (HWND window : windows.disabled) {
        if (::IsWindow(window)) ::EnableWindow(window, TRUE);
    }
    if (active != nullptr && ::IsWindow(active)) ::SetActiveWindow(active);
    if (focus != nullptr && ::IsWindow(focus)) ::SetFocus(focus);
}

}  // namespace tovrin::ui
