#include "platform/ui/DisplayGuard.h"

// A Windows program always has its desktop to draw on: there is no display
// connection that could fail, so there is nothing to watch.
namespace tovrin::ui {

DisplayGuard::DisplayGuard() = default;
DisplayGuard::~DisplayGuard() { Release(); }
void DisplayGuard::Release() { released_ = true; }
std::string DisplayGuard::NoDisplayMessage() { return {}; }

}  // namespace tovrin::ui
