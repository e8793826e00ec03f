// The application on Windows: the hidden window of class "TApplication" that
// stands for the program in the taskbar and owns every form, and the loop.
#include <windows.h>

#include "platform/TerminationRequest.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/Form.h"
#include "ui/NativeApplication.h"
#include "ui/win32/ModelessDialogs.h"
#include "ui/win32/Win32Window.h"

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

HWND gApplicationWindow = nullptr;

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
void RunMessageLoop() {
    HANDLE event = static_cast<HANDLE>(TerminationRequest::Event());
    const DWORD handles = event != nullptr ? 1 : 0;
    for (;;) {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return;
            if (win32::TranslateFormKey(message)) continue;
            if (win32::TranslateWindowMenuKey(message)) continue;
            if (win32::TranslateModelessDialogMessage(message)) continue;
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

class NativeApplication::Port {
public:
    explicit Port(TApplication& owner) : owner_(owner) {
        RegisterApplicationClass(Procedure);
        // Half the screen's width and height in, 0 by 0 pixels: present, and seen only in the taskbar.
        hwnd_ = CreateWindowExA(0, kApplicationClass, "", kApplicationStyle, GetSystemMetrics(SM_CXSCREEN) / 2,
                                GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                this);
        gApplicationWindow = hwnd_;
        if (hwnd_ != nullptr) {
            const HICON icon = ApplicationIcon();
            SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            if (const HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
                for (const UINT command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE}) DeleteMenu(menu, command, MF_BYCOMMAND);
            }
        }
    }

    ~Port() {
        if (hwnd_ != nullptr) {
            SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
            DestroyWindow(hwnd_);
        }
        gApplicationWindow = nullptr;
    }

    std::string SetTitle(std::string_view title) {
        // The hidden window's caption holds the title, and the taskbar shows it.
        SetWindowTextA(hwnd_, std::string(title).c_str());
        std::string kept = win32::WindowTextOf(hwnd_).substr(0, 255);
        if (kept.empty()) kept = std::string(title.substr(0, 255));
        return kept;
    }

    void ShowMainForm(TForm& form) {
        const int show = StartupShowValue();
        if (show == SW_SHOWMINNOACTIVE) {
            // Only the taskbar entry, minimized; the window comes with the first restore.
            ShowWindow(hwnd_, SW_SHOWMINNOACTIVE);
            firstShowPending_ = true;
            return;
        }
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        if (show == SW_SHOWMAXIMIZED) form.SetState(WindowState::Maximized);
        form.Show();
    }

    void RunLoop() { RunMessageLoop(); }
    void EndLoop() { PostQuitMessage(0); }
    void RunEnded() {
        if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_HIDE);
    }

    void Minimize() { SendMessageA(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0); }
    // Taken from the loop once the show has finished.
    void PostMinimize() { PostMessageA(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0); }
    bool Minimized() const { return IsIconic(hwnd_) != FALSE; }
    void MainFormChanged() { firstShowPending_ = false; }

    // Log-off and shutdown reach the windows as WM_QUERYENDSESSION and
    // WM_ENDSESSION; what else asks the program to end is recorded here.
    void CloseOnTerminationSignals() { TerminationRequest::Install(); }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* application = reinterpret_cast<Port*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (application == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
        LRESULT result = 0;
        bool handled = false;
        try {
            handled = application->Handle(message, wParam, lParam, result);
        } catch (...) {
            ReportFailure(&application->owner_, std::current_exception());
            return 0;
        }
        return handled ? result : DefWindowProcA(hwnd, message, wParam, lParam);
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) {
        TForm* mainForm = owner_.MainForm();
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
                if (wParam == SIZE_RESTORED && firstShowPending_) {
                    firstShowPending_ = false;
                    PostMessageA(hwnd_, kFirstShowMessage, 0, 0);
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
            default: return false;
        }
    }

    TApplication& owner_;
    HWND hwnd_ = nullptr;
    // Started minimized: the main window's first show waits for the restore.
    bool firstShowPending_ = false;
};

NativeApplication::NativeApplication(TApplication& application, int& /*argc*/, char** /*argv*/)
    : port_(std::make_unique<Port>(application)) {}
NativeApplication::~NativeApplication() = default;
std::string NativeApplication::SetTitle(std::string_view title) { return port_->SetTitle(title); }
void NativeApplication::ShowMainForm(TForm& form) { port_->ShowMainForm(form); }
void NativeApplication::RunLoop() { port_->RunLoop(); }
void NativeApplication::EndLoop() { port_->EndLoop(); }
void NativeApplication::RunEnded() { port_->RunEnded(); }
void NativeApplication::Minimize() { port_->Minimize(); }
void NativeApplication::PostMinimize() { port_->PostMinimize(); }
bool NativeApplication::Minimized() const { return port_->Minimized(); }
void NativeApplication::MainFormChanged() { port_->MainFormChanged(); }
void NativeApplication::CloseOnTerminationSignals() { port_->CloseOnTerminationSignals(); }

int TApplication::ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int TApplication::ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

namespace win32 {

HWND ApplicationWindow() noexcept { return gApplicationWindow; }

}  // namespace win32

}  // namespace tovrin::ui
