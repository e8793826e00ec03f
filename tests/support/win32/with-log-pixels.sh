#!/bin/sh
# Runs a command with Wine's screen resolution (its LogPixels setting) at the
# given pixels per inch, for the programs it starts, and puts Wine's 96 back
# afterwards. The command sees TOVRIN_WANTED_PIXELS_PER_INCH.
#
#   with-log-pixels.sh <prefix> <pixels-per-inch> command args...
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
pixels=$2
shift 2
set_log_pixels() {
    "$here/wine-run.sh" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1
}
trap 'set_log_pixels 96' EXIT
set_log_pixels "$pixels"
TOVRIN_WANTED_PIXELS_PER_INCH=$pixels "$@"
