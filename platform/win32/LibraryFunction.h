#pragma once
// A function of a library loaded at run time, by its exported name.
#include <windows.h>

namespace tovrin::platform {

// Sets `function` to the export `name` of `library`; false when there is none.
template <typename Function>
bool FindFunction(HMODULE library, const char* name, Function& function) noexcept {
    // GetProcAddress gives every export as one function type.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
    return function != nullptr;
}

}  // namespace tovrin::platform
