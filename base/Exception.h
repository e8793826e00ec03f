#pragma once
// Failures travel as exceptions that carry an 8-bit message text and the name
// of their class; the error display shows both, so every class names itself.
#include <exception>
#include <string>
#include <utility>

namespace tovrin {

class Exception : public std::exception {
public:
    // Remembers the code that raised it, for the last-resort report.
    explicit Exception(std::string message);

    [[nodiscard]] const std::string& Message() const noexcept { return message_; }
    [[nodiscard]] const void* RaiseAddress() const noexcept { return raiseAddress_; }
    [[nodiscard]] virtual const char* ClassName() const noexcept { return "Exception"; }
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    const void* raiseAddress_;
};

}  // namespace tovrin

// Declares an exception class that only differs from its base by its name.
#define TOVRIN_EXCEPTION_CLASS(Name, Base)                                        \
    class Name : public Base {                                                    \
    public:                                                                       \
        using Base::Base;                                                         \
        [[nodiscard]] const char* ClassName() const noexcept override { return #Name; } \
    }

namespace tovrin {
// Run-time library failures used across the program.
TOVRIN_EXCEPTION_CLASS(EConvertError, Exception);
TOVRIN_EXCEPTION_CLASS(EOutOfResources, Exception);
TOVRIN_EXCEPTION_CLASS(EReadError, Exception);
// The quiet failure: ends what is under way without anything being shown,
// as a fetch does when the program is asked to terminate.
TOVRIN_EXCEPTION_CLASS(EAbort, Exception);

inline constexpr const char* kOperationAbortedMessage = "Operation aborted";
}  // namespace tovrin
