#!/bin/sh
# Runs a command with an X display for Wine: the one in DISPLAY, else a
# private Xvfb with openbox on it, else a bare Xvfb. Without a window manager
# Wine waits about two seconds for every window it hides (for a withdrawn
# state that only a window manager sets), so each closed box costs that long.
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
if command -v openbox >/dev/null && command -v xprop >/dev/null; then
    exec "$(dirname "$0")/../support/with-xvfb-openbox.sh" -- "$@"
fi
exec xvfb-run -a "$@"
