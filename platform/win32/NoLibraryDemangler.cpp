// tovrin.exe links with --wrap=__cxa_demangle, so the C++ library's
// terminate handler, the only caller left, calls this instead of the
// library's demangler: 45 KB of code (and the printf family it draws in) for
// a message to a console a window program does not have. The handler then
// names the exception as it is mangled. The program's own boxes name
// classes without it (base/ExceptionClassName.h).
#include <cstddef>

extern "C" char* __wrap___cxa_demangle(const char* /*mangled*/, char* /*buffer*/, std::size_t* /*length*/,
                                       int* status) {
    constexpr int kInvalidMangledName = -2;
    if (status != nullptr) *status = kInvalidMangledName;
    return nullptr;
}
