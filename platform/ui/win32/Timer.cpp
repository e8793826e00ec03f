#include "platform/ui/Timer.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/Exception.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/TimerSchedule.h"
#include "platform/ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

using Clock = TimerClock;
constexpr const char* kNotEnoughTimersMessage = "Not enough timers available";
constexpr const char* kTimerWindowClass = "TovrinTimerWindow";
constexpr UINT_PTR kTimerId = 1;
static_assert(WaitSliceMs(1LL << 40) == USER_TIMER_MAXIMUM, "one wait is what SetTimer takes without cutting it");

int gTimerLimit = -1;
int gTimersInUse = 0;

HINSTANCE ThisModule() noexcept { return ::GetModuleHandleA(nullptr); }

bool RegisterTimerWindowClass(WNDPROC windowProc) noexcept {
    WNDCLASSEXA windowClass{};
    if (::GetClassInfoExA(ThisModule(), kTimerWindowClass, &windowClass) != 0) return true;
    windowClass = WNDCLASSEXA{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = kTimerWindowClass;
    return ::RegisterClassExA(&windowClass) != 0;
}

}  // namespace

// Each timer owns a hidden message-only window that receives its WM_TIMER.
// Windows waits at most USER_TIMER_MAXIMUM (0x7FFFFFFF ms) in one go, so each
// system timer is set for the time left to the next tick on the timer's grid,
// at most that long, and set again when it fires: longer intervals are chained,
// and a tick that fires early only waits on.
class TTimer::Impl {
public:
    explicit Impl(TTimer& owner) : owner_(owner) {
        if (RegisterTimerWindowClass(WindowProc)) {
            window = ::CreateWindowExA(0, kTimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(),
                                       nullptr);
        }
        if (window != nullptr) ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Impl() {
        Stop();
        if (window != nullptr) {
            ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            ::DestroyWindow(window);
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool Start() {
        if (gTimerLimit >= 0 && gTimersInUse >= gTimerLimit) return false;
        phase = Clock::now();
        next = phase + std::chrono::milliseconds(interval);
        if (!Arm()) return false;
        ++gTimersInUse;
        holdsSystemTimer = true;
        return true;
    }

    void Stop() noexcept {
        if (!holdsSystemTimer) return;
        ::KillTimer(window, kTimerId);
        --gTimersInUse;
        holdsSystemTimer = false;
    }

    // Sets the system timer for the time left to `next`, at most what one
    // Windows timer can wait; setting it again replaces the one running.
    bool Arm() noexcept {
        if (window == nullptr) return false;
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        return ::SetTimer(window, kTimerId, static_cast<UINT>(WaitSliceMs(remaining)), nullptr) != 0;
    }

    // Windows does not queue a timer's expirations: however many fell due
    // while the thread was busy, one WM_TIMER comes, and one tick runs.
    void OnSystemTimer() {
        if (!holdsSystemTimer) return;
        const auto now = Clock::now();
        if (now >= next) {
            next = NextDue(phase, now, interval);
            if (!Arm()) {
                Stop();
                return;
            }
            // The handler may open a box whose loop brings the next ticks here
            // again; the timer is already set for them.
            Dispatch(&owner_, onTimer);
            return;
        }
        if (!Arm()) Stop();
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_TIMER && wParam == kTimerId) {
            if (auto* timer = reinterpret_cast<Impl*>(::GetWindowLongPtrA(window, GWLP_USERDATA))) {
                timer->OnSystemTimer();
            }
            return 0;
        }
        return ::DefWindowProcA(window, message, wParam, lParam);
    }

    TTimer& owner_;
    HWND window = nullptr;
    std::uint32_t interval = kDefaultInterval;
    std::function<void()> onTimer;
    bool holdsSystemTimer = false;
    Clock::time_point phase;
    Clock::time_point next;
};

TTimer::TTimer() : impl_(std::make_unique<Impl>(*this)) {}
TTimer::~TTimer() = default;

std::uint32_t TTimer::Interval() const noexcept { return impl_->interval; }
bool TTimer::Running() const noexcept { return impl_->holdsSystemTimer; }

void TTimer::SetInterval(std::uint32_t milliseconds) {
    if (milliseconds == impl_->interval) return;
    impl_->interval = milliseconds;
    Restart();
}

void TTimer::SetOnTimer(std::function<void()> handler) {
    impl_->onTimer = std::move(handler);
    Restart();
}

void TTimer::Restart() {
    impl_->Stop();
    if (impl_->interval == 0 || !impl_->onTimer) return;
    if (!impl_->Start()) throw EOutOfResources(kNotEnoughTimersMessage);
}

void ForTesting::SetSystemTimerLimit(int limit) noexcept { gTimerLimit = limit; }

}  // namespace tovrin::ui
