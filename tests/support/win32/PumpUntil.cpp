// Pumping this thread's messages from a test, as the program's loop does:
// the keys that move the focus between a form's controls are the form's,
// and a dialog's keys its own.
#include "tests/support/PumpUntil.h"

#include <algorithm>

#include "ui/win32/ModelessDialogs.h"
#include "ui/win32/Win32Window.h"

namespace tovrin::test {
namespace {

// The longest one wait for messages lasts before `done` is asked again:
// what it waits for may be another thread's work (a loopback service).
constexpr DWORD kRoundMs = 50;

}  // namespace

void PumpPending() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A close posts the quit message for the program's loop; here the test is the loop.
        if (message.message == WM_QUIT) continue;
        if (ui::win32::TranslateFormKey(message)) continue;
        if (ui::win32::TranslateModelessDialogMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    for (;;) {
        PumpPending();
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        const auto wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, kRoundMs));
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void PumpFor(std::chrono::milliseconds duration) { (void)PumpUntil([] { return false; }, duration); }

}  // namespace tovrin::test
