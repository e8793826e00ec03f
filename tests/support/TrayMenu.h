#pragma once
// The tray icon's menu as the native menu shows it, top to bottom: the
// QMenu of the icon on Linux, the popup menu the icon opens on a right click
// under Windows. One implementation per port (qt/, win32/).
#include <string>
#include <vector>

#include "ui/TrayIcon.h"

namespace tovrin::test {

// One line per entry: its text, " [x]" after a checked one, " (disabled)"
// after one that is greyed, and "-" for a separator. Empty when no menu could
// be read. `tray` is the only tray icon the test has: the menu is found as
// the native one there is.
[[nodiscard]] std::vector<std::string> TrayMenuAsShown(const ui::TTrayIcon& tray);

}  // namespace tovrin::test
