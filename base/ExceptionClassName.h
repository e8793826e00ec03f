#pragma once
// The name a failure's box gives a C++ exception that is not one of the
// program's own: its class as the source spells it ("std::bad_alloc"),
// read from the type's mangled name (std::type_info::name) by the C++ ABI's
// rules for a class name. Only the forms a class name has are read: names
// in namespaces and classes, the std:: prefix, the anonymous namespace and
// ABI tags. Anything else (a template's arguments, a local class) is given
// back as it was mangled, as a full demangler would give a name it cannot
// read.
#include <string>
#include <string_view>

namespace tovrin::app {

[[nodiscard]] std::string ExceptionClassName(std::string_view mangled);

}  // namespace tovrin::app
