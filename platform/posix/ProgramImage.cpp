/*
 * Tells where the running program's file is, and which loaded module a code address belongs to,
 * with the executable at offset 0 as the fallback.
 */
#include "platform/ProgramImage.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>

#include "base/FileName.h"

namespace tovrin::platform {

std::string ExecutablePath() {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    return std::string(path.data(), static_cast<std::size_t>(length));
}

CodeLocation LocateCode(const void* address) {
    Dl_info info{};
    if (address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
        // Counted from the module's load base, so it stays the same wherever the module is loaded:
        // 0x7f0000001234 with base 0x7f0000000000 gives 0x1234.
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        std::string module(info.dli_fname != nullptr ? FileNameOf(info.dli_fname) : std::string_view());
        if (module.empty()) module = FileNameOf(ExecutablePath());
        return {module, static_cast<std::uint32_t>(offset)};
    }
    return {std::string(FileNameOf(ExecutablePath())), 0};
}

}  // namespace tovrin::platform
