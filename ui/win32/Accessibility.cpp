#include "ui/Accessibility.h"

#include <windows.h>

#include <initguid.h>  // the GUIDs of oleacc.h are defined in this file

#include <oleacc.h>

#include <string>

#include "ui/Controls.h"
#include "ui/win32/SubclassFunctions.h"
#include "ui/win32/SystemFunction.h"
#include "ui/win32/Win32Window.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::ui {
namespace {

// The annotations are made through COM, whose libraries would load at every
// start for accessibility clients that seldom come: a control keeps its texts
// until a client first asks it for its accessible object (WM_GETOBJECT), and
// COM starts then, on the window's own thread. It stays up for the rest of
// the run, as the annotation service's object may be used again.
struct PendingAnnotation {
    std::string name;
    std::string description;
};

constexpr UINT_PTR kAnnotationSubclass = 1;
// The control's window property that holds its pending texts, so that a
// second call finds them.
constexpr const char* kPendingProperty = "TovrinPendingAnnotation";

template <typename Function>
Function Ole32Function(const char* name) noexcept {
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(win32::SystemFunction("ole32.dll", name)));
}

// COM on this thread, started once; whether it is up.
bool StartCom() noexcept {
    static const bool started = [] {
        const auto initialize = Ole32Function<HRESULT(WINAPI*)(void*, DWORD)>("CoInitializeEx");
        if (initialize == nullptr) return false;
        // S_FALSE: up already on this thread, which serves as well.
        return SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED));
    }();
    return started;
}

// Annotates the control's own accessible object: Windows' accessibility
// layer then reports these texts in place of what it would guess.
void Annotate(HWND hwnd, const MSAAPROPID& property, std::string_view text) {
    using CreateInstance = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
    static const auto create = Ole32Function<CreateInstance>("CoCreateInstance");
    platform::ComPtr<IAccPropServices> services;
    if (!StartCom() || create == nullptr ||
        FAILED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                      services.Receive())) ||
        !services) {
        return;  // without COM or the service, the control keeps the name Windows gives it
    }
    const std::wstring wide = win32::WideFromUtf8(text);
    services->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, wide.c_str());
}

LRESULT CALLBACK AnnotateOnFirstRequest(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) {
    if (message == WM_GETOBJECT || message == WM_NCDESTROY) {
        auto* const pending = reinterpret_cast<PendingAnnotation*>(data);
        win32::RemoveSubclass(hwnd, AnnotateOnFirstRequest, id);
        RemovePropA(hwnd, kPendingProperty);
        if (message == WM_GETOBJECT) {
            Annotate(hwnd, PROPID_ACC_NAME, pending->name);
            Annotate(hwnd, PROPID_ACC_DESCRIPTION, pending->description);
        }
        delete pending;
    }
    // The control answers as it would have: the layer's own object for it
    // now carries the texts.
    return win32::CallNextSubclass(hwnd, message, wParam, lParam);
}

}  // namespace

void SetAccessibleText(NativeWidget widget, std::string_view name, std::string_view description) {
    if (widget == nullptr) return;
    if (auto* const earlier = static_cast<PendingAnnotation*>(GetPropA(widget, kPendingProperty))) {
        // Not asked for yet: the newer texts stand in for the earlier ones.
        earlier->name.assign(name);
        earlier->description.assign(description);
        return;
    }
    auto* const pending = new PendingAnnotation{std::string(name), std::string(description)};
    if (!win32::AddSubclass(widget, AnnotateOnFirstRequest, kAnnotationSubclass, reinterpret_cast<DWORD_PTR>(pending))) {
        delete pending;
        return;
    }
    SetPropA(widget, kPendingProperty, pending);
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
