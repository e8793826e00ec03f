#include "ui/win32/WindowSubclass.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <new>
#include <vector>

namespace tovrin::ui::win32 {
namespace {

struct Hook {
    SubclassProcedure procedure;
    UINT_PTR id;
    DWORD_PTR data;
    // Removed while a message was on its way: erased once none is.
    bool removed = false;
};

struct Chain {
    WNDPROC original = nullptr;
    // The newest first. A list, so that a hook stays where it is while
    // messages pass it, whatever is added or removed meanwhile.
    std::list<Hook> hooks;
    // The hook whose procedure runs now; hooks.end() outside any.
    std::list<Hook>::iterator running = hooks.end();
    // Messages on their way along the chain, sent ones within others included.
    int depth = 0;
    bool destroyed = false;
};

struct HookedWindow {
    HWND hwnd;
    Chain* chain;
};

// This thread's hooked windows. A window's messages come on its own thread,
// where its hooks are added and removed. A table of the few windows hooked
// rather than a window property: Wine asks its server for a property, which
// every message would cost.
thread_local std::vector<HookedWindow> hookedWindows;

Chain* ChainOf(HWND hwnd) noexcept {
    for (const HookedWindow& hooked : hookedWindows) {
        if (hooked.hwnd == hwnd) return hooked.chain;
    }
    return nullptr;
}

void Forget(HWND hwnd) noexcept {
    std::erase_if(hookedWindows, [hwnd](const HookedWindow& hooked) { return hooked.hwnd == hwnd; });
}

LRESULT CALLBACK ChainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// The message to the first hook from `from` on that is still there, or to
// the window's own procedure.
LRESULT CallFrom(HWND hwnd, Chain& chain, std::list<Hook>::iterator from, UINT message, WPARAM wParam,
                 LPARAM lParam) noexcept {
    while (from != chain.hooks.end() && from->removed) ++from;
    if (from == chain.hooks.end()) return CallWindowProcW(chain.original, hwnd, message, wParam, lParam);
    const auto outer = chain.running;
    chain.running = from;
    const LRESULT result = from->procedure(hwnd, message, wParam, lParam, from->id, from->data);
    chain.running = outer;
    return result;
}

// Once no message is on its way: the removed hooks erased, and without
// hooks (or after WM_NCDESTROY) the window's procedure put back and the
// chain freed.
void Tidy(HWND hwnd, Chain* chain) noexcept {
    if (chain->depth > 0) return;
    chain->hooks.remove_if([](const Hook& hook) { return hook.removed; });
    if (!chain->hooks.empty() && !chain->destroyed) return;
    const bool ours = GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ChainProcedure);
    // Replaced by someone since: the chain stays, empty, as their way on to
    // the window's procedure, until the window goes.
    if (!ours && !chain->destroyed) return;
    if (ours) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->original));
    Forget(hwnd);
    delete chain;
}

LRESULT CALLBACK ChainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Chain* const chain = ChainOf(hwnd);
    if (chain == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    ++chain->depth;
    const LRESULT result = CallFrom(hwnd, *chain, chain->hooks.begin(), message, wParam, lParam);
    --chain->depth;
    if (message == WM_NCDESTROY) {
        for (Hook& hook : chain->hooks) hook.removed = true;
        chain->destroyed = true;
    }
    Tidy(hwnd, chain);
    return result;
}

}  // namespace

bool AddSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id, DWORD_PTR data) noexcept {
    if (hwnd == nullptr || procedure == nullptr || IsWindow(hwnd) == FALSE) return false;
    Chain* chain = ChainOf(hwnd);
    if (chain != nullptr && chain->destroyed) return false;
    if (chain == nullptr) {
        // Only this thread's windows: their messages come here.
        if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return false;
        chain = new (std::nothrow) Chain;
        if (chain == nullptr) return false;
        try {
            hookedWindows.push_back({hwnd, chain});
        } catch (const std::bad_alloc&) {
            delete chain;
            return false;
        }
        SetLastError(0);
        chain->original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChainProcedure)));
        if (chain->original == nullptr && GetLastError() != 0) {
            // A window going.
            Forget(hwnd);
            delete chain;
            return false;
        }
    }
    for (Hook& hook : chain->hooks) {
        if (!hook.removed && hook.procedure == procedure && hook.id == id) {
            hook.data = data;
            return true;
        }
    }
    try {
        chain->hooks.push_front(Hook{procedure, id, data});
    } catch (const std::bad_alloc&) {
        Tidy(hwnd, chain);
        return false;
    }
    return true;
}

bool RemoveSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id) noexcept {
    Chain* const chain = hwnd != nullptr ? ChainOf(hwnd) : nullptr;
    if (chain == nullptr) return false;
    for (Hook& hook : chain->hooks) {
        if (!hook.removed && hook.procedure == procedure && hook.id == id) {
            hook.removed = true;
            Tidy(hwnd, chain);
            return true;
        }
    }
    return false;
}

LRESULT CallNextSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Chain* const chain = ChainOf(hwnd);
    if (chain == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Outside any hook there is no next one: the window's own procedure.
    const auto next = chain->running == chain->hooks.end() ? chain->hooks.end() : std::next(chain->running);
    return CallFrom(hwnd, *chain, next, message, wParam, lParam);
}

}  // namespace tovrin::ui::win32
