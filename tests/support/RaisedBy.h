#pragma once
// What a call raised, as a value tests compare and print: the class name and
// the message of the program's exception, or nothing.
#include <gtest/gtest.h>

#include <concepts>
#include <exception>
#include <ostream>
#include <string>

#include "base/Exception.h"

namespace tovrin::test {

struct Raised {
    std::string className;  // empty when nothing was raised
    std::string message;

    friend bool operator==(const Raised&, const Raised&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Raised& raised) {
        if (raised.className.empty()) return out << "nothing raised";
        return out << raised.className << ": " << testing::PrintToString(raised.message);
    }
};

// Runs `action`; anything other than the program's own exceptions goes on up.
template <std::invocable Action>
Raised RaisedBy(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    }
    return {};
}

// What a failure handed on as an exception_ptr holds.
inline Raised RaisedBy(const std::exception_ptr& failure) {
    return RaisedBy([&] {
        if (failure) std::rethrow_exception(failure);
    });
}

}  // namespace tovrin::test
