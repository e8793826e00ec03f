#pragma once
// Whether the user's session starts Tovrin when they sign in, and the switch
// for it, as the system itself keeps it (so that whatever else set it, an
// installer or the user by hand, is what the program reads):
// - Windows: the value "Tovrin" under the user's Run key
//   (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run), the
//   quoted path of the program;
// - Linux: the desktop entry tovrin.desktop in the user's autostart folder
//   ($XDG_CONFIG_HOME/autostart, ~/.config/autostart by default), as the
//   freedesktop.org autostart rules read it.
#include "base/Exception.h"

namespace tovrin::platform {

// Setting the start at login failed; the message says what the system said.
TOVRIN_EXCEPTION_CLASS(EStartAtLoginError, Exception);

// True when the session starts this program at login. Windows: the value
// names the running executable. Linux: the entry is there and not switched
// off (Hidden=true, or X-GNOME-Autostart-enabled=false). What cannot be read
// counts as off.
[[nodiscard]] bool StartsAtLogin();

// Makes the session start the running executable at login, or no longer
// start it. Raises EStartAtLoginError when the system refuses; what was
// there before then stays.
void SetStartAtLogin(bool on);

}  // namespace tovrin::platform
