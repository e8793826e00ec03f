// One copy on Windows: the claim is a mutex named in the session's namespace
// (Local\), which lives as long as a handle to it is open, so the system
// lets go of it when the process ends however it ends. The holder keeps a
// message-only window named like the claim; a later copy finds it, lets the
// holder take the foreground (a process in the background may not take it
// by itself) and posts it the request.
#include <windows.h>

#include <string>

#include "ui/Dispatch.h"
#include "ui/OneCopy.h"
#include "ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

constexpr const wchar_t* kWindowClass = L"TovrinOneCopyWindow";
constexpr UINT kComeForwardMessage = WM_APP + 1;
// How long a later copy looks for the holder's window: the holder makes it
// a moment after its mutex. A holder still without one after that is left
// alone, and this copy ends all the same: two copies never run.
constexpr DWORD kLookForMs = 10000;
constexpr DWORD kLookAgainMs = 20;

HINSTANCE ThisModule() noexcept { return ::GetModuleHandleW(nullptr); }

}  // namespace

struct TOneCopy::Native {
    explicit Native(TOneCopy& copy) : owner(copy) {}
    ~Native() {
        // The window first: a copy that finds the mutex free finds no window of ours either.
        if (window != nullptr) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            ::DestroyWindow(window);
        }
        if (mutex != nullptr) ::CloseHandle(mutex);
    }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == kComeForwardMessage) {
            if (auto* native = reinterpret_cast<Native*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
                if (native->owner.OnAsked) Dispatch(native, native->owner.OnAsked);
            }
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void MakeWindow(const std::wstring& name) noexcept {
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = Procedure;
            wc.hInstance = ThisModule();
            wc.lpszClassName = kWindowClass;
            return ::RegisterClassExW(&wc);
        }();
        if (atom == 0) return;
        window = ::CreateWindowExW(0, kWindowClass, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(),
                                   nullptr);
        if (window != nullptr) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    TOneCopy& owner;
    HANDLE mutex = nullptr;
    HWND window = nullptr;
};

TOneCopy::TOneCopy(const std::string& name, const std::string& /*folder*/) : native_(std::make_unique<Native>(*this)) {
    // A backslash would name another namespace; the name is the program's own, so it has none.
    const std::wstring mutexName = win32::WideFromUtf8("Local\\" + name);
    const std::wstring windowName = win32::WideFromUtf8(name);
    if (name.empty() || mutexName.empty() || name.find('\\') != std::string::npos) return;
    const DWORD started = ::GetTickCount();
    for (;;) {
        const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName.c_str());
        // Refused (the name taken by another kind of object, say): run as the first.
        if (mutex == nullptr) return;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            native_->mutex = mutex;
            native_->MakeWindow(windowName);
            return;
        }
        ::CloseHandle(mutex);
        if (const HWND first = ::FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, windowName.c_str())) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(first, &process);
            ::AllowSetForegroundWindow(process);
            if (::PostMessageW(first, kComeForwardMessage, 0, 0) != 0) break;
        }
        if (::GetTickCount() - started > kLookForMs) break;
        ::Sleep(kLookAgainMs);
    }
    anotherCopyRuns_ = true;
}

TOneCopy::~TOneCopy() = default;

}  // namespace tovrin::ui
