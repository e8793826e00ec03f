#pragma once
// Runs the window system's events from a test, as the program's own loop
// would, until something has happened. One implementation per port (qt/, win32/).
#include <chrono>
#include <functional>

namespace tovrin::test {

// A hang guard, not a measure: what a test waits for comes in far less time
// on any machine, however busy; past it the wait is given up and the test fails.
inline constexpr std::chrono::milliseconds kPumpLimit{5000};

// Handles events until `done` holds; false when `limit` passed first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kPumpLimit);

// Handles events for `duration`, for work that is posted and not awaited.
void PumpFor(std::chrono::milliseconds duration);

// Handles the events waiting now.
void PumpPending();

}  // namespace tovrin::test
