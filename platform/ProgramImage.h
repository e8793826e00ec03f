#pragma once
// The running program's own file, and where in it a piece of its code lies:
// what the last-resort error report names.
#include <cstdint>
#include <string>

namespace tovrin::platform {

// The full path of the running executable; empty when the system cannot tell.
[[nodiscard]] std::string ExecutablePath();

struct CodeLocation {
    std::string moduleFileName;  // the file name alone, no folder
    std::uint32_t offset = 0;    // from the module's load address
};

// The module (the executable or a shared library) that holds `address`, and
// the address's offset in it. Without an address, or for one in no module,
// the executable at offset 0.
[[nodiscard]] CodeLocation LocateCode(const void* address);

}  // namespace tovrin::platform
