#!/bin/sh
# Runs a Windows test program under Wine: wine-run.sh <prefix> <program> [arguments].
# The Wine prefix is the build tree's own; the first run makes it (which takes
# a while), under a lock so that tests started together make it once.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No offer to install Mono or Gecko: the tests need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }'
fi
# Wine starts in a fraction of a second when its server is already up: keep
# it up between the test programs (it ends by itself half a minute after the last).
wineserver -p30 >/dev/null 2>&1 || true
# Wine's own background programs (services.exe and the like) start with the
# first program and live as long as the server; started here, they hold
# /dev/null rather than the test's output, which the test runner would
# otherwise wait on until the server ends.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$@"
