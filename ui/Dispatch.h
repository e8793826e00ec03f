#pragma once
// The boundary between an event and the handler it runs: a failure that
// leaves the handler is handed to the program's error display, and the event
// loop goes on.
#include <exception>
#include <functional>

namespace tovrin::ui {

// What is told of a failure: who dispatched the event (never shown to the
// user) and the failure itself.
using FailureReporter = std::function<void(const void* sender, std::exception_ptr failure)>;

// Replaces the reporter; the default shows the bare message in a box.
void SetFailureReporter(FailureReporter reporter);

// Runs `handler`; whatever it throws goes to the reporter.
void Dispatch(const void* sender, const std::function<void()>& handler) noexcept;

// Hands a failure to the reporter directly.
void ReportFailure(const void* sender, std::exception_ptr failure) noexcept;

}  // namespace tovrin::ui
