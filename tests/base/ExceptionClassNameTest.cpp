// The class name a failure's box gives a C++ exception of no class of ours,
// checked against the C++ library's own demangler on each port.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "base/ExceptionClassName.h"

namespace tovrin::app {
namespace {

struct LocalFailure : std::exception {};

namespace deeper {
struct Outer {
    struct Inner : std::exception {};
};
}  // namespace deeper

std::string LibraryDemangled(const char* mangled) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                       std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

TEST(ExceptionClassNameTest, NamesClassesAsTheLibraryDemanglerDoes) {
    const struct {
        const std::type_info& type;
        const char* expected;
    } cases[] = {
        {typeid(std::bad_alloc), "std::bad_alloc"},
        {typeid(std::length_error), "std::length_error"},
        {typeid(std::system_error), "std::system_error"},
        {typeid(std::ios_base::failure), "std::ios_base::failure[abi:cxx11]"},
        {typeid(std::filesystem::filesystem_error), "std::filesystem::__cxx11::filesystem_error"},
        {typeid(LocalFailure), "tovrin::app::(anonymous namespace)::LocalFailure"},
        {typeid(deeper::Outer::Inner), "tovrin::app::(anonymous namespace)::deeper::Outer::Inner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.name());
        EXPECT_EQ(ExceptionClassName(c.type.name()), c.expected);
        EXPECT_EQ(ExceptionClassName(c.type.name()), LibraryDemangled(c.type.name()));
    }
}

TEST(ExceptionClassNameTest, GivesBackWhatIsNoPlainClassNameAsMangled) {
    struct InFunction {};
    const std::string cases[] = {
        typeid(std::vector<int>).name(),  // template arguments
        typeid(InFunction).name(),        // a local class
        "",
        "St",
        "N3fooE3bar",  // more after the name
        "N3foo",       // no end
        "NE",
        "03foo",       // a length with a leading zero
        "9foo",        // a length past the end
        "3fooB",       // a tag without its name
        "i",           // a built-in type
    };
    for (const std::string& mangled : cases) {
        SCOPED_TRACE(mangled);
        EXPECT_EQ(ExceptionClassName(mangled), mangled);
    }
}

}  // namespace
}  // namespace tovrin::app
