#include "ui/win32/SubclassFunctions.h"

#include "ui/win32/SystemFunction.h"

namespace tovrin::ui::win32 {
namespace {

template <typename Function>
Function CommonControlsFunction(const char* name) noexcept {
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(SystemFunction("comctl32.dll", name)));
}

}  // namespace

bool AddSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id, DWORD_PTR data) noexcept {
    if (hwnd == nullptr || procedure == nullptr || IsWindow(hwnd) == FALSE) return false;
    if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return false;
    static const auto set = CommonControlsFunction<decltype(&::SetWindowSubclass)>("SetWindowSubclass");
    return set != nullptr && set(hwnd, procedure, id, data) != FALSE;
}

bool RemoveSubclass(HWND hwnd, SubclassProcedure procedure, UINT_PTR id) noexcept {
    if (hwnd == nullptr || IsWindow(hwnd) == FALSE) return false;
    static const auto remove = CommonControlsFunction<decltype(&::RemoveWindowSubclass)>("RemoveWindowSubclass");
    return remove != nullptr && remove(hwnd, procedure, id) != FALSE;
}

LRESULT CallNextSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    static const auto next = CommonControlsFunction<decltype(&::DefSubclassProc)>("DefSubclassProc");
    // Only a hook calls this, and a hook was added only with the library there.
    if (next == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return next(hwnd, message, wParam, lParam);
}

}  // namespace tovrin::ui::win32
