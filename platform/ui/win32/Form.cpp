#include "platform/ui/Form.h"

#include <string>

#include "platform/TerminationRequest.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/win32/Win32Window.h"

namespace tovrin::ui {

namespace {

constexpr const char* kFormClass = "TovrinForm";
// A small caption with the close box only, and a thin border that cannot be
// dragged to another size.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;

}  // namespace

class TForm::Impl {
public:
    HWND hwnd = nullptr;
    bool shownOnce = false;
    bool destroyed = false;
    // The state the window takes when it is shown; while it is visible Windows keeps it.
    WindowState state = WindowState::Normal;
    // The control that had the focus when the window was last deactivated.
    HWND focus = nullptr;
    // The close query ran for a log-off or shutdown that may still be called off.
    bool endSessionQueried = false;
};

// The window procedure of every form: hands closing, the session's end,
// activation and the controls' notifications to the form.
class FormWidget {
public:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (form == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
        LRESULT result = 0;
        // Nothing thrown may cross the system's frames back to the loop.
        bool handled = false;
        try {
            handled = Handle(*form, hwnd, message, wParam, lParam, result);
        } catch (...) {
            ReportFailure(form, std::current_exception());
            return 0;
        }
        return handled ? result : DefWindowProcA(hwnd, message, wParam, lParam);
    }

private:
    static bool Handle(TForm& form, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        TForm::Impl& impl = *form.impl_;
        switch (message) {
            case WM_CLOSE:
                // After a yes to the end of the session the close query has
                // run already: the close that follows is that same close.
                if (impl.endSessionQueried || form.RunCloseQuery()) {
                    ShowWindow(hwnd, SW_HIDE);
                    if (form.OnClosed) form.OnClosed();
                }
                return true;
            case WM_QUERYENDSESSION:
                // Log-off or shutdown asks first: the close query runs now
                // (the settings are saved) and the answer is always yes.
                impl.endSessionQueried = form.RunCloseQuery();
                result = TRUE;
                return true;
            case WM_ENDSESSION:
                if (wParam == FALSE) {
                    impl.endSessionQueried = false;  // called off: the program goes on
                } else if (impl.endSessionQueried && form.OnClosed) {
                    form.OnClosed();  // closed already by the query; no second close query
                }
                return true;
            case WM_ACTIVATE:
                if (LOWORD(wParam) == WA_INACTIVE) {
                    const HWND focus = GetFocus();
                    if (focus != nullptr && IsChild(hwnd, focus)) impl.focus = focus;
                } else if (HIWORD(wParam) == 0) {  // not minimized
                    // The control that had the focus gets it back; the first
                    // one in tab order when none had it yet.
                    HWND target = impl.focus;
                    if (target == nullptr || !IsWindow(target) || !IsChild(hwnd, target)) {
                        target = GetNextDlgTabItem(hwnd, nullptr, FALSE);
                    }
                    if (target == nullptr) return false;  // no controls: the window itself takes the focus
                    SetFocus(target);
                }
                return true;
            case WM_COMMAND:
                if (lParam != 0) {
                    if (win32::ControlSink* sink = win32::SinkOf(reinterpret_cast<HWND>(lParam))) {
                        sink->Notified(HIWORD(wParam));
                    }
                }
                return true;
            default: return false;
        }
    }
};

namespace {

ATOM RegisterFormClass() {
    static const ATOM atom = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FormWidget::Procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kFormClass;
        return RegisterClassExA(&wc);
    }();
    return atom;
}

RECT WindowRectOf(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return rect;
}

WINDOWPLACEMENT PlacementOf(HWND hwnd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd, &placement);
    return placement;
}

}  // namespace

TForm::TForm() : impl_(std::make_unique<Impl>()) {
    RegisterFormClass();
    // Created hidden; the application's window owns it, so the program has
    // one taskbar entry, that window's.
    impl_->hwnd = CreateWindowExA(kFormExStyle, kFormClass, "", kFormStyle, 0, 0, 0, 0, win32::ApplicationWindow(),
                                  nullptr, GetModuleHandleA(nullptr), this);
}

TForm::~TForm() {
    Destroy();
    if (impl_->hwnd != nullptr) {
        // The controls are gone by now; the window follows them.
        SetWindowLongPtrA(impl_->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(impl_->hwnd);
    }
}

NativeWidget TForm::Widget() const noexcept { return impl_->hwnd; }

void TForm::SetCaption(std::string_view caption) { SetWindowTextA(impl_->hwnd, std::string(caption).c_str()); }
std::string TForm::Caption() const { return win32::WindowTextOf(impl_->hwnd); }

void TForm::SetPosition(int left, int top) {
    const HWND hwnd = impl_->hwnd;
    if (IsIconic(hwnd) || IsZoomed(hwnd)) {
        // The place applies when the window is normal again.
        WINDOWPLACEMENT placement = PlacementOf(hwnd);
        OffsetRect(&placement.rcNormalPosition, left - placement.rcNormalPosition.left,
                   top - placement.rcNormalPosition.top);
        SetWindowPlacement(hwnd, &placement);
        return;
    }
    SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetClientSize(int width, int height) {
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, kFormStyle, FALSE, kFormExStyle);
    SetWindowPos(impl_->hwnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::Left() const { return WindowRectOf(impl_->hwnd).left; }
int TForm::Top() const { return WindowRectOf(impl_->hwnd).top; }
int TForm::Width() const {
    const RECT rect = WindowRectOf(impl_->hwnd);
    return rect.right - rect.left;
}
int TForm::Height() const {
    const RECT rect = WindowRectOf(impl_->hwnd);
    return rect.bottom - rect.top;
}
int TForm::ClientWidth() const {
    RECT rect{};
    GetClientRect(impl_->hwnd, &rect);
    return rect.right;
}
int TForm::ClientHeight() const {
    RECT rect{};
    GetClientRect(impl_->hwnd, &rect);
    return rect.bottom;
}

WindowState TForm::State() const {
    const HWND hwnd = impl_->hwnd;
    if (!IsWindowVisible(hwnd)) return impl_->state;
    if (IsIconic(hwnd)) return WindowState::Minimized;
    if (IsZoomed(hwnd)) return WindowState::Maximized;
    return WindowState::Normal;
}

void TForm::SetState(WindowState state) {
    impl_->state = state;
    if (!IsWindowVisible(impl_->hwnd)) return;
    switch (state) {
        case WindowState::Normal: ShowWindow(impl_->hwnd, SW_SHOWNORMAL); break;
        case WindowState::Minimized: ShowWindow(impl_->hwnd, SW_MINIMIZE); break;
        case WindowState::Maximized: ShowWindow(impl_->hwnd, SW_SHOWMAXIMIZED); break;
    }
}

WindowPlacement TForm::GetPlacement() const {
    const WINDOWPLACEMENT native = PlacementOf(impl_->hwnd);
    WindowPlacement placement;
    placement.flags = native.flags;
    placement.showCmd = static_cast<int>(native.showCmd);
    placement.minPosition = {native.ptMinPosition.x, native.ptMinPosition.y};
    placement.maxPosition = {native.ptMaxPosition.x, native.ptMaxPosition.y};
    // A tool window's placement is in screen coordinates, not the work area's.
    const RECT& normal = native.rcNormalPosition;
    placement.normalPosition = {normal.left, normal.top, normal.right, normal.bottom};
    return placement;
}

void TForm::SetPlacement(const WindowPlacement& placement) {
    const HWND hwnd = impl_->hwnd;
    // The window keeps its size: only the corner of the normal rectangle is taken.
    const RECT current = PlacementOf(hwnd).rcNormalPosition;
    WINDOWPLACEMENT native{};
    native.length = sizeof native;
    native.flags = placement.flags;
    native.showCmd = static_cast<UINT>(placement.showCmd);
    native.ptMinPosition = {placement.minPosition.x, placement.minPosition.y};
    native.ptMaxPosition = {placement.maxPosition.x, placement.maxPosition.y};
    const Rect& normal = placement.normalPosition;
    native.rcNormalPosition = {normal.left, normal.top, normal.left + (current.right - current.left),
                               normal.top + (current.bottom - current.top)};
    // Windows itself brings a rectangle that would stand on no monitor back
    // onto the screen.
    SetWindowPlacement(hwnd, &native);
    if (IsWindowVisible(hwnd)) {
        impl_->state = IsIconic(hwnd) ? WindowState::Minimized
                       : IsZoomed(hwnd) ? WindowState::Maximized
                                        : WindowState::Normal;
    }
}

bool TForm::Visible() const { return IsWindowVisible(impl_->hwnd) != FALSE; }
bool TForm::Enabled() const { return IsWindowEnabled(impl_->hwnd) != FALSE; }

void TForm::Show() {
    if (!impl_->shownOnce) {
        impl_->shownOnce = true;
        Dispatch(this, OnShow);
        // The program was asked to end while the show event ran (its fetch
        // or its box): the window is closed from hidden, not shown first.
        if (platform::TerminationRequest::Requested()) return;
    }
    const HWND hwnd = impl_->hwnd;
    switch (impl_->state) {
        case WindowState::Normal: ShowWindow(hwnd, IsIconic(hwnd) || IsZoomed(hwnd) ? SW_SHOWNORMAL : SW_SHOW); break;
        case WindowState::Minimized: ShowWindow(hwnd, SW_SHOWMINIMIZED); break;
        case WindowState::Maximized: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    }
    SetForegroundWindow(hwnd);
}

bool TForm::RunCloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) Dispatch(this, [&] { OnCloseQuery(canClose); });
    return canClose;
}

void TForm::Close() { SendMessageA(impl_->hwnd, WM_CLOSE, 0, 0); }

void TForm::Destroy() {
    if (impl_->destroyed) return;
    impl_->destroyed = true;
    Dispatch(this, OnDestroy);
}

namespace win32 {

bool TranslateFormKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0) return false;
    const HWND form = GetAncestor(message.hwnd, GA_ROOT);
    if (form == nullptr || form == message.hwnd) return false;
    char className[32] = {};
    if (GetClassNameA(form, className, sizeof className) == 0 || std::string_view(className) != kFormClass) {
        return false;
    }
    const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const HWND next = GetNextDlgTabItem(form, message.hwnd, backwards ? TRUE : FALSE);
    if (next == nullptr) return true;
    SetFocus(next);
    // An edit box reached by the keyboard selects its whole text; the memo
    // keeps its caret where it was.
    if (const ControlSink* sink = SinkOf(next); sink != nullptr && sink->SelectsAllOnKeyboardFocus()) {
        SendMessageA(next, EM_SETSEL, 0, -1);
    }
    return true;
}

std::string WindowTextOf(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace win32

}  // namespace tovrin::ui
