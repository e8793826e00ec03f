#!/bin/sh
# Runs a command with an X display: the one in DISPLAY, else a private Xvfb.
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
exec xvfb-run -a "$@"
