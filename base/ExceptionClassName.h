#pragma once
// The name a failure's box gives a C++ exception that is not one of the
// program's own: its class as the source spells it ("std::bad_alloc"), as
// the C++ library's demangler reads the type's mangled name
// (std::type_info::name). Only class names are given so: names in
// namespaces and classes, the std:: prefix, the anonymous namespace and ABI
// tags. Anything else (a template's arguments, a local class, a built-in
// type) and what the demangler cannot read are given back as mangled.
#include <string>
#include <string_view>

namespace tovrin::app {

[[nodiscard]] std::string ExceptionClassName(std::string_view mangled);

}  // namespace tovrin::app
