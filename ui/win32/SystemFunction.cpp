/*
 * Looks up a function by name at run time, reusing a library already loaded.
 */
#include "ui/win32/SystemFunction.h"

namespace tovrin::ui::win32 {

FARPROC SystemFunction(const char* library, const char* name) noexcept {
    HMODULE module = GetModuleHandleA(library);
    // No FreeLibrary follows, as the returned address needs the library loaded.
    if (module == nullptr) module = LoadLibraryExA(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return GetProcAddress(module, name);
}

}  // namespace tovrin::ui::win32
