#include "tests/support/win32/AccessibleText.h"

#include <oleacc.h>

namespace tovrin::test {
namespace {

std::wstring AccessibleText(HWND hwnd, bool description) {
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return L"(no COM)";
    IAccessible* accessible = nullptr;
    // The interface's id from its declaration: IID_IAccessible as a library
    // symbol is only right where a file of the program defines it.
    if (AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible)) != S_OK) {
        return L"(no accessible object)";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (description) {
        accessible->get_accDescription(self, &text);
    } else {
        accessible->get_accName(self, &text);
    }
    std::wstring result = text != nullptr ? text : L"";
    SysFreeString(text);
    accessible->Release();
    return result;
}

}  // namespace

std::wstring AccessibleName(HWND hwnd) { return AccessibleText(hwnd, false); }
std::wstring AccessibleDescription(HWND hwnd) { return AccessibleText(hwnd, true); }

}  // namespace tovrin::test
