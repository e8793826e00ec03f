#include "base/ExceptionClassName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tovrin::app {
namespace {

constexpr std::string_view kAnonymousNamespace = "(anonymous namespace)";

bool IsNameCharacter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A class's mangled name starts with its length, with N (nested) or with St
// (in std::); the one-letter codes of the built-in types do not.
bool MangledAsClass(std::string_view mangled) noexcept {
    if (mangled.empty()) return false;
    return (mangled[0] >= '1' && mangled[0] <= '9') || mangled[0] == 'N' || mangled.substr(0, 2) == "St";
}

// Names joined by ::, each of them an identifier or the anonymous namespace
// with its ABI tags ("[abi:cxx11]") after it: no template's <>, no
// function's ().
bool IsPlainClassName(std::string_view name) noexcept {
    std::size_t at = 0;
    while (true) {
        if (name.substr(at, kAnonymousNamespace.size()) == kAnonymousNamespace) {
            at += kAnonymousNamespace.size();
        } else {
            const std::size_t start = at;
            while (at < name.size() && IsNameCharacter(name[at])) ++at;
            if (at == start) return false;
        }
        while (name.substr(at, 5) == "[abi:") {
            const std::size_t start = at += 5;
            while (at < name.size() && IsNameCharacter(name[at])) ++at;
            if (at == start || at == name.size() || name[at] != ']') return false;
            ++at;
        }
        if (at == name.size()) return true;
        if (name.substr(at, 2) != "::") return false;
        at += 2;
    }
}

}  // namespace

std::string ExceptionClassName(std::string_view mangled) {
    std::string text(mangled);
    if (!MangledAsClass(mangled)) return text;
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(text.c_str(), nullptr, nullptr, &status),
                                                           &std::free);
    if (status != 0 || !plain || !IsPlainClassName(plain.get())) return text;
    return plain.get();
}

}  // namespace tovrin::app
