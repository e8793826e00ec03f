#include "platform/ui/Accessibility.h"

#include <initguid.h>  // the GUIDs of oleacc.h are defined in this file

#include <oleacc.h>

#include "platform/ui/Controls.h"
#include "platform/ui/win32/ScopedHandles.h"
#include "platform/ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

// Annotates the control's own accessible object: Windows' accessibility
// layer then reports these texts in place of what it would guess.
void Annotate(HWND hwnd, const MSAAPROPID& property, std::string_view text) {
    win32::ComPtr<IAccPropServices> services;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                services.Receive())) ||
        !services) {
        return;  // without COM or the service, the control keeps the name Windows gives it
    }
    const std::wstring wide = win32::WideFromUtf8(text);
    services->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, wide.c_str());
}

}  // namespace

void SetAccessibleText(NativeWidget widget, std::string_view name, std::string_view description) {
    if (widget == nullptr) return;
    Annotate(widget, PROPID_ACC_NAME, name);
    Annotate(widget, PROPID_ACC_DESCRIPTION, description);
}

void SetLabelFor(const TLabel& label, NativeWidget field) {
    // Windows names a field without a name of its own after the static text
    // that comes just before it among the window's controls: the label moves
    // there, after the labels already tied to the field, so that they keep
    // their order (and the later one is still drawn over the earlier one).
    const HWND hwnd = label.Widget();
    if (hwnd == nullptr || field == nullptr || hwnd == field) return;
    const HWND before = GetWindow(field, GW_HWNDPREV);
    if (before == hwnd) return;
    SetWindowPos(hwnd, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace tovrin::ui
