// A form's window on Windows: a popup tool window of a class of its own,
// owned by the application's hidden window.
#include <string>

#include "ui/Dispatch.h"
#include "ui/NativeForm.h"
#include "ui/win32/Win32Window.h"

namespace tovrin::ui {

namespace {

constexpr const char* kFormClass = "TovrinForm";
// A small caption with the close box only, and a thin border that cannot be
// dragged to another size.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;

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

class NativeForm::Port {
public:
    explicit Port(Events events) : events_(std::move(events)) {
        RegisterFormClass();
        // Created hidden; the application's window owns it, so the program has
        // one taskbar entry, that window's.
        hwnd_ = CreateWindowExA(kFormExStyle, kFormClass, "", kFormStyle, 0, 0, 0, 0, win32::ApplicationWindow(),
                                nullptr, GetModuleHandleA(nullptr), this);
    }
    ~Port() {
        if (hwnd_ == nullptr) return;
        // The controls are gone by now; the window follows them.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }

    void SetCaption(std::string_view caption) { SetWindowTextA(hwnd_, std::string(caption).c_str()); }
    std::string Caption() const { return win32::WindowTextOf(hwnd_); }

    void SetPosition(int left, int top) {
        if (IsIconic(hwnd_) || IsZoomed(hwnd_)) {
            // The place applies when the window is normal again.
            WINDOWPLACEMENT placement = PlacementOf(hwnd_);
            OffsetRect(&placement.rcNormalPosition, left - placement.rcNormalPosition.left,
                       top - placement.rcNormalPosition.top);
            SetWindowPlacement(hwnd_, &placement);
            return;
        }
        SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void SetClientSize(int width, int height) {
        RECT rect{0, 0, width, height};
        AdjustWindowRectEx(&rect, kFormStyle, FALSE, kFormExStyle);
        SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    Rect Frame() const {
        const RECT rect = WindowRectOf(hwnd_);
        return {rect.left, rect.top, rect.right, rect.bottom};
    }
    int ClientWidth() const {
        RECT rect{};
        GetClientRect(hwnd_, &rect);
        return rect.right;
    }
    int ClientHeight() const {
        RECT rect{};
        GetClientRect(hwnd_, &rect);
        return rect.bottom;
    }

    WindowState State() const {
        if (!IsWindowVisible(hwnd_)) return state_;
        if (IsIconic(hwnd_)) return WindowState::Minimized;
        if (IsZoomed(hwnd_)) return WindowState::Maximized;
        return WindowState::Normal;
    }

    void SetState(WindowState state) {
        state_ = state;
        if (!IsWindowVisible(hwnd_)) return;
        switch (state) {
            case WindowState::Normal: ShowWindow(hwnd_, SW_SHOWNORMAL); break;
            case WindowState::Minimized: ShowWindow(hwnd_, SW_MINIMIZE); break;
            case WindowState::Maximized: ShowWindow(hwnd_, SW_SHOWMAXIMIZED); break;
        }
    }

    bool Visible() const { return IsWindowVisible(hwnd_) != FALSE; }
    bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

    void Show() {
        switch (state_) {
            case WindowState::Normal:
                ShowWindow(hwnd_, IsIconic(hwnd_) || IsZoomed(hwnd_) ? SW_SHOWNORMAL : SW_SHOW);
                break;
            case WindowState::Minimized: ShowWindow(hwnd_, SW_SHOWMINIMIZED); break;
            case WindowState::Maximized: ShowWindow(hwnd_, SW_SHOWMAXIMIZED); break;
        }
        SetForegroundWindow(hwnd_);
    }

    void AskToClose() { SendMessageA(hwnd_, WM_CLOSE, 0, 0); }

    WindowPlacement GetPlacement() const {
        const WINDOWPLACEMENT native = PlacementOf(hwnd_);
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

    void SetPlacement(const WindowPlacement& placement) {
        // The window keeps its size: only the corner of the normal rectangle is taken.
        const RECT current = PlacementOf(hwnd_).rcNormalPosition;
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
        SetWindowPlacement(hwnd_, &native);
        if (IsWindowVisible(hwnd_)) {
            state_ = IsIconic(hwnd_) ? WindowState::Minimized
                     : IsZoomed(hwnd_) ? WindowState::Maximized
                                       : WindowState::Normal;
        }
    }

    NativeWidget Widget() noexcept { return hwnd_; }

    // The window procedure of every form: hands closing, the session's end,
    // activation and the controls' notifications to the form.
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* form = reinterpret_cast<Port*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (form == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
        LRESULT result = 0;
        // Nothing thrown may cross the system's frames back to the loop.
        bool handled = false;
        try {
            handled = form->Handle(message, wParam, lParam, result);
        } catch (...) {
            ReportFailure(form, std::current_exception());
            return 0;
        }
        return handled ? result : DefWindowProcA(hwnd, message, wParam, lParam);
    }

private:
    static ATOM RegisterFormClass() {
        static const ATOM atom = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = Procedure;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
            wc.lpszClassName = kFormClass;
            return RegisterClassExA(&wc);
        }();
        return atom;
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (message) {
            case WM_CLOSE:
                if (events_.closeAsked()) ShowWindow(hwnd_, SW_HIDE);
                return true;
            case WM_QUERYENDSESSION:
                events_.sessionEnding();
                result = TRUE;
                return true;
            case WM_ENDSESSION: events_.sessionEnded(wParam != FALSE); return true;
            case WM_ACTIVATE:
                if (LOWORD(wParam) == WA_INACTIVE) {
                    const HWND focus = GetFocus();
                    if (focus != nullptr && IsChild(hwnd_, focus)) focus_ = focus;
                } else if (HIWORD(wParam) == 0) {  // not minimized
                    // The control that had the focus gets it back; the first
                    // one in tab order when none had it yet.
                    HWND target = focus_;
                    if (target == nullptr || !IsWindow(target) || !IsChild(hwnd_, target)) {
                        target = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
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

    Events events_;
    HWND hwnd_ = nullptr;
    // The state the window takes when it is shown; while it is visible Windows keeps it.
    WindowState state_ = WindowState::Normal;
    // The control that had the focus when the window was last deactivated.
    HWND focus_ = nullptr;
};

NativeForm::NativeForm(Events events) : port_(std::make_unique<Port>(std::move(events))) {}
NativeForm::~NativeForm() = default;
void NativeForm::SetCaption(std::string_view caption) { port_->SetCaption(caption); }
std::string NativeForm::Caption() const { return port_->Caption(); }
void NativeForm::SetPosition(int left, int top) { port_->SetPosition(left, top); }
void NativeForm::SetClientSize(int width, int height) { port_->SetClientSize(width, height); }
Rect NativeForm::Frame() const { return port_->Frame(); }
int NativeForm::ClientWidth() const { return port_->ClientWidth(); }
int NativeForm::ClientHeight() const { return port_->ClientHeight(); }
WindowState NativeForm::State() const { return port_->State(); }
void NativeForm::SetState(WindowState state) { port_->SetState(state); }
bool NativeForm::Visible() const { return port_->Visible(); }
bool NativeForm::Enabled() const { return port_->Enabled(); }
void NativeForm::Show() { port_->Show(); }
void NativeForm::AskToClose() { port_->AskToClose(); }
WindowPlacement NativeForm::GetPlacement() const { return port_->GetPlacement(); }
void NativeForm::SetPlacement(const WindowPlacement& placement) { port_->SetPlacement(placement); }
NativeWidget NativeForm::Widget() const noexcept { return port_->Widget(); }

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

}  // namespace win32

}  // namespace tovrin::ui
