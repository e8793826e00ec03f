#include "platform/ui/Application.h"

#include <objbase.h>


#include "platform/TerminationRequest.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/Form.h"
#include "platform/ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

using platform::TerminationRequest;

constexpr const char* kApplicationClass = "TApplication";
// Popup with caption, system menu and minimize box: what its taskbar button offers.
constexpr DWORD kApplicationStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS;
// Posted to the application's window to run the first show from its loop.
constexpr UINT kFirstShowMessage = WM_APP + 1;

// The show value given when the starting process gave none.
constexpr int kShowDefault = SW_SHOWDEFAULT;

TApplication* gInstance = nullptr;
HWND gApplicationWindow = nullptr;

}  // namespace

class TApplication::Impl {
public:
    HWND hwnd = nullptr;
    std::string title;
    TForm* mainForm = nullptr;
    bool mainFormClosed = false;
    // Started minimized: the main window's first show waits for the restore.
    bool firstShowPending = false;
    bool comInitialized = false;

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

namespace {

HICON ApplicationIcon() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (const HICON icon = LoadIconA(instance, "MAINICON")) return icon;
    return LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));  // a build without the resource
}

void RegisterApplicationClass(WNDPROC procedure) {
    static const ATOM atom = [procedure] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hIcon = ApplicationIcon();
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kApplicationClass;
        return RegisterClassExA(&wc);
    }();
    (void)atom;
}

// The message loop, until the quit message or a termination request. The
// request may come from another thread (the console's Ctrl+C or close), so
// the loop waits for its event next to the messages.
void RunLoop() {
    HANDLE event = static_cast<HANDLE>(TerminationRequest::Event());
    const DWORD handles = event != nullptr ? 1 : 0;
    for (;;) {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return;
            if (win32::TranslateFormKey(message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (TerminationRequest::Requested()) return;
        MsgWaitForMultipleObjectsEx(handles, handles != 0 ? &event : nullptr, INFINITE, QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

// The show value the starting process asked for in its start-up information.
int StartupShowValue() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : kShowDefault;
}

}  // namespace

LRESULT CALLBACK TApplication::Impl::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (impl == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    bool handled = false;
    try {
        handled = impl->Handle(message, wParam, lParam, result);
    } catch (...) {
        ReportFailure(gInstance, std::current_exception());
        return 0;
    }
    return handled ? result : DefWindowProcA(hwnd, message, wParam, lParam);
}

bool TApplication::Impl::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_CLOSE:
            // Close in the taskbar button's menu: the main window closes.
            if (mainForm != nullptr) mainForm->Close();
            return true;
        case WM_QUERYENDSESSION:
            result = TRUE;  // the main window answers for itself
            return true;
        case WM_ENDSESSION:
            if (wParam != FALSE) {
                // The session ends: the loop ends after this message, and
                // every wait of the program is told to give up.
                TerminationRequest::Request();
                PostQuitMessage(0);
            }
            return true;
        case WM_SIZE:
            // The first restore of a program started minimized shows its window.
            if (wParam == SIZE_RESTORED && firstShowPending) {
                firstShowPending = false;
                PostMessageA(hwnd, kFirstShowMessage, 0, 0);
            }
            return false;
        case kFirstShowMessage:
            if (mainForm != nullptr && !TerminationRequest::Requested()) {
                mainForm->SetState(WindowState::Normal);
                mainForm->Show();
            }
            return true;
        case WM_SETFOCUS:
            // Activating the taskbar entry activates the main window.
            if (mainForm != nullptr && mainForm->Visible() && mainForm->Enabled()) {
                SetActiveWindow(mainForm->Widget());
            }
            return true;
        default: (void)lParam; return false;
    }
}

TApplication::TApplication(int& /*argc*/, char** /*argv*/) : impl_(std::make_unique<Impl>()) {
    gInstance = this;
    // The window scales itself by the screen's logical resolution; Windows
    // would otherwise report 96 to the program and stretch its bitmap instead.
    SetProcessDPIAware();
    // COM on the main thread, for the accessibility annotations of the controls.
    impl_->comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    RegisterApplicationClass(Impl::Procedure);
    // Half the screen's width and height in, 0 by 0 pixels: present, and seen only in the taskbar.
    impl_->hwnd = CreateWindowExA(0, kApplicationClass, "", kApplicationStyle, GetSystemMetrics(SM_CXSCREEN) / 2,
                                  GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  impl_.get());
    gApplicationWindow = impl_->hwnd;
    if (impl_->hwnd != nullptr) {
        const HICON icon = ApplicationIcon();
        SendMessageA(impl_->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        if (const HMENU menu = GetSystemMenu(impl_->hwnd, FALSE)) {
            for (const UINT command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE}) DeleteMenu(menu, command, MF_BYCOMMAND);
        }
    }
}

TApplication::~TApplication() {
    if (impl_->hwnd != nullptr) {
        SetWindowLongPtrA(impl_->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(impl_->hwnd);
    }
    if (impl_->comInitialized) CoUninitialize();
    gApplicationWindow = nullptr;
    gInstance = nullptr;
}

TApplication* TApplication::Instance() noexcept { return gInstance; }

void TApplication::SetTitle(std::string_view title) {
    // The hidden window's caption holds the title, and the taskbar shows it.
    SetWindowTextA(impl_->hwnd, std::string(title).c_str());
    impl_->title = win32::WindowTextOf(impl_->hwnd).substr(0, 255);
    if (impl_->title.empty()) impl_->title = std::string(title.substr(0, 255));
}

const std::string& TApplication::Title() const noexcept { return impl_->title; }

void TApplication::SetMainForm(TForm& form) {
    impl_->mainForm = &form;
    impl_->mainFormClosed = false;
    form.OnClosed = [this] {
        impl_->mainFormClosed = true;
        PostQuitMessage(0);
    };
}

TForm* TApplication::MainForm() const noexcept { return impl_->mainForm; }

void ForTesting::ClearMainForm() noexcept {
    TApplication* application = TApplication::Instance();
    if (application == nullptr) return;
    application->impl_->mainForm = nullptr;
    application->impl_->firstShowPending = false;
}

int TApplication::Run() {
    // A termination requested before this point, or during the show (which
    // then leaves the window hidden), ends the run without its loop.
    if (impl_->mainForm != nullptr && !TerminationRequest::Requested()) {
        const int show = StartupShowValue();
        if (show == SW_SHOWMINNOACTIVE) {
            // Only the taskbar entry, minimized; the window comes with the first restore.
            ShowWindow(impl_->hwnd, SW_SHOWMINNOACTIVE);
            impl_->firstShowPending = true;
        } else {
            ShowWindow(impl_->hwnd, SW_SHOWNOACTIVATE);
            if (show == SW_SHOWMAXIMIZED) impl_->mainForm->SetState(WindowState::Maximized);
            impl_->mainForm->Show();
        }
    }
    if (!TerminationRequest::Requested()) RunLoop();
    // The loop ended for a termination request: the window closes the way
    // its close box closes it, once.
    if (TerminationRequest::Requested() && impl_->mainForm != nullptr && !impl_->mainFormClosed) {
        impl_->mainForm->Close();
    }
    if (impl_->hwnd != nullptr) ShowWindow(impl_->hwnd, SW_HIDE);
    return 0;
}

void TApplication::Minimize() { SendMessageA(impl_->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void TApplication::PostMinimize() {
    // Taken from the loop once the show has finished.
    PostMessageA(impl_->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

bool TApplication::Minimized() const { return IsIconic(impl_->hwnd) != FALSE; }

void TApplication::CloseOnTerminationSignals() {
    // Log-off and shutdown reach the windows as WM_QUERYENDSESSION and
    // WM_ENDSESSION; what else asks the program to end is recorded here.
    TerminationRequest::Install();
}

int TApplication::ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int TApplication::ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }


namespace win32 {

HWND ApplicationWindow() noexcept { return gApplicationWindow; }

}  // namespace win32

}  // namespace tovrin::ui
