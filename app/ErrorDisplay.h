#pragma once
// How failures reach the user: every failure that leaves an event handler is
// shown in a modal box under the application's title, and the program goes
// on; a failure that escapes start-up gets the last-resort box and ends it.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::app {

// The box text of a failure's message: a "." is added when the message is
// not empty and its last byte sorts after "." (so letters, digits, ":", "?"
// and every byte of a multi-byte character get one; ".", blanks, line breaks
// and ")" or "," do not).
[[nodiscard]] std::string ErrorBoxText(std::string_view message);

// The text ReportError shows for `failure`; none for one it does not show.
[[nodiscard]] std::optional<std::string> ErrorBoxTextOf(std::exception_ptr failure);

// The last-resort text, at most 1023 characters:
// "Exception <class> in module <module> at <address>.\r\n<message>[.]\r\n".
[[nodiscard]] std::string FatalErrorText(std::string_view className, std::string_view moduleName,
                                         std::uint32_t moduleOffset, std::string_view message);

// The central report: shows the failure's message in a modal box captioned
// with the application title. The sender is not shown. EAbort, the quiet
// failure of a fetch cut short by a termination request, is not shown.
void ReportError(const void* sender, std::exception_ptr failure);

// Whether a box that ReportError opened for a failure of the same kind as
// `failure` (the same exception class) is open now, its loop still running.
[[nodiscard]] bool ErrorBoxOpenForKindOf(std::exception_ptr failure);

// The last-resort report of a failure that escaped start-up. Returns the exit
// code the process must end with: 1.
[[nodiscard]] int ReportFatalError(std::exception_ptr failure);

// Makes ReportError the handler of every dispatch boundary of the window layer.
void InstallErrorDisplay();

}  // namespace tovrin::app
