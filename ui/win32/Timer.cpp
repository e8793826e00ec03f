// The timer's system timer on Windows: SetTimer on a message-only window of
// its own, which also takes the posted tick.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "ui/NativeTimer.h"
#include "ui/TimerSchedule.h"

namespace tovrin::ui {
namespace {

constexpr const char* kTimerWindowClass = "TovrinTimerWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTickMessage = WM_APP + 1;
static_assert(WaitSliceMs(1LL << 40) == USER_TIMER_MAXIMUM, "one wait is what SetTimer takes without cutting it");

HINSTANCE ThisModule() noexcept { return ::GetModuleHandleA(nullptr); }

}  // namespace

class NativeTimer::Port {
public:
    explicit Port(Events events) : events_(std::move(events)) {
        if (RegisterWindowClass()) {
            window_ = ::CreateWindowExA(0, kTimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(),
                                        nullptr);
        }
        if (window_ != nullptr) ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Port() {
        if (window_ == nullptr) return;
        ::KillTimer(window_, kTimerId);
        ::SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);  // a tick still queued for it goes with it
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Setting the timer again replaces the one running.
    bool Arm(int milliseconds) noexcept {
        return window_ != nullptr && ::SetTimer(window_, kTimerId, static_cast<UINT>(milliseconds), nullptr) != 0;
    }
    void Disarm() noexcept {
        if (window_ != nullptr) ::KillTimer(window_, kTimerId);
    }
    void PostTick() noexcept {
        if (window_ != nullptr) ::PostMessageA(window_, kTickMessage, 0, 0);
    }

private:
    static bool RegisterWindowClass() noexcept {
        WNDCLASSEXA windowClass{};
        if (::GetClassInfoExA(ThisModule(), kTimerWindowClass, &windowClass) != 0) return true;
        windowClass = WNDCLASSEXA{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = ThisModule();
        windowClass.lpszClassName = kTimerWindowClass;
        return ::RegisterClassExA(&windowClass) != 0;
    }

    // Windows does not queue a timer's expirations: however many fell due
    // while the thread was busy, one WM_TIMER comes. A timer set with
    // SetTimer fires again and again; the timer's own grid decides when, so
    // each expiry is taken as the end of the one wait that was asked for.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* timer = reinterpret_cast<Port*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
        if (timer != nullptr && message == WM_TIMER && wParam == kTimerId) {
            ::KillTimer(window, kTimerId);
            timer->events_.elapsed();
            return 0;
        }
        if (timer != nullptr && message == kTickMessage) {
            timer->events_.tick();
            return 0;
        }
        return ::DefWindowProcA(window, message, wParam, lParam);
    }

    Events events_;
    HWND window_ = nullptr;
};

NativeTimer::NativeTimer(Events events) : port_(std::make_unique<Port>(std::move(events))) {}
NativeTimer::~NativeTimer() = default;
bool NativeTimer::Arm(int milliseconds) noexcept { return port_->Arm(milliseconds); }
void NativeTimer::Disarm() noexcept { port_->Disarm(); }
void NativeTimer::PostTick() noexcept { port_->PostTick(); }

}  // namespace tovrin::ui
