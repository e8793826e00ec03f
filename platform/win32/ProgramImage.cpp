#include "platform/ProgramImage.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

#include "base/FileName.h"

namespace tovrin::platform {

std::string ExecutablePath() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A length equal to the buffer's size means the path was cut off: 300 characters fail at
        // 260 and fit after doubling to 520.
        if (length < path.size()) return std::string(path.data(), length);
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

CodeLocation LocateCode(const void* address) {
    HMODULE module = nullptr;
    char path[MAX_PATH] = {};
    if (address != nullptr &&
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<const char*>(address), &module) != 0 &&
        ::GetModuleFileNameA(module, path, MAX_PATH) != 0) {
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module);
        return {std::string(FileNameOf(path)), static_cast<std::uint32_t>(offset)};
    }
    // A null address, or one that no loaded module holds, is reported as the executable at offset
    // 0.
    return {std::string(FileNameOf(ExecutablePath())), 0};
}

}  // namespace tovrin::platform
