#!/usr/bin/env bash
# The one way the tests, the scripts and the benchmarks start an X server:
# runs a command on a private X server with a real window manager, as a
# user's desktop would: Xvfb on a free display, openbox on it, the command
# with DISPLAY set and Qt's xcb platform. Both servers end when the command
# ends. (tests/support/private_xvfb.py starts it for Python scripts.)
#
#   with-xvfb.sh [--dpi N] [--size WxH] [--no-window-manager] -- command [arguments...]
#
# --dpi sets both the server's resolution and Xft.dpi, the logical resolution
# that desktop programs (Qt among them) take from the X resources.
# --no-window-manager leaves openbox out, for what must see a bare X server.
# Exits with 77 (a skipped test) when a program it needs is missing.
set -euo pipefail

dpi=""
size="1024x768"
window_manager=yes
while [ $# -gt 0 ]; do
    case "$1" in
        --dpi) dpi="$2"; shift 2 ;;
        --size) size="$2"; shift 2 ;;
        --no-window-manager) window_manager=""; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--dpi N] [--size WxH] [--no-window-manager] -- command..." >&2; exit 2; }

needed=(Xvfb)
[ -n "$window_manager" ] && needed+=(openbox xprop)
[ -n "$dpi" ] && needed+=(xrdb)
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it): skipped" >&2; exit 77; }
done

work="$(mktemp -d /tmp/tovrin-x-XXXXXX)"
xvfb_pid=""
wm_pid=""
cleanup() {
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Xvfb picks a free display itself and writes its number once it accepts
# clients; -noreset keeps the resources set below when a short client leaves.
xvfb_args=(-screen 0 "${size}x24" -nolisten tcp -noreset -displayfd 3)
[ -n "$dpi" ] && xvfb_args+=(-dpi "$dpi")
Xvfb "${xvfb_args[@]}" 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

[ -n "$dpi" ] && echo "Xft.dpi: $dpi" | xrdb -merge

if [ -n "$window_manager" ]; then
    # openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { echo "openbox did not start" >&2; exit 1; }
fi

export QT_QPA_PLATFORM=xcb
# Not exec: the traps must outlive the command to end both servers.
set +e
"$@"
status=$?
exit "$status"
