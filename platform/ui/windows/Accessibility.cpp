#include "platform/ui/Accessibility.h"

#include <initguid.h>  // the GUIDs of oleacc.h are defined in this file

#include <oleacc.h>

#include "platform/ui/windows/Win32Window.h"

namespace tovrin::ui {
namespace {

// Annotates the control's own accessible object: Windows' accessibility
// layer then reports these texts in place of what it would guess.
void Annotate(HWND hwnd, const MSAAPROPID& property, std::string_view text) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))) ||
        services == nullptr) {
        return;  // without COM or the service, the control keeps the name Windows gives it
    }
    const std::wstring wide = win32::WideFromUtf8(text);
    services->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, wide.c_str());
    services->Release();
}

}  // namespace

void SetAccessibleText(NativeWidget widget, std::string_view name, std::string_view description) {
    if (widget == nullptr) return;
    Annotate(widget, PROPID_ACC_NAME, name);
    Annotate(widget, PROPID_ACC_DESCRIPTION, description);
}

void SetLabelFor(const TLabel& /*label*/, NativeWidget /*field*/) {
    // Windows ties a label to a field by their order among the window's
    // controls and has no relation to set here; the field's own annotated
    // name already says what the labels say.
}

}  // namespace tovrin::ui
