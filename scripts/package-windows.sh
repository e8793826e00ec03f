#!/usr/bin/env bash
# Builds Tovrin's Windows release on Debian 12 with Debian's packages only:
#
#   scripts/package-windows.sh [release-folder] [configure options...]
#
# - tovrin-<version>-win64.zip     Tovrin.exe (stripped), ReadMe.txt, Licence.txt
# - tovrin-<version>-setup.exe     the per-user installer
# - symbols/tovrin-<version>-win64.debug
#                                  the debug information the stripped program names
#
# The program is cross-built into build-windows-release/ (without the tests,
# with debug information for the separate file), or into the build folder
# named by TOVRIN_WINDOWS_BUILD, which is then taken as it is configured (the
# test command packages its own Windows build this way). The release folder
# is <build>/release unless one is given.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TOVRIN_WINDOWS_BUILD:-build-windows-release}
release=${1:-$build/release}
[ $# -gt 0 ] && shift
configure=()
if [ -z "${TOVRIN_WINDOWS_BUILD:-}" ]; then
    configure=(-DTOVRIN_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS=-g)
fi
TOVRIN_WINDOWS_BUILD=$build scripts/build-windows.sh "${configure[@]}" "$@"
cmake --build "$build" --target windows_release
if [ "$(realpath -m "$release")" != "$(realpath "$build/release")" ]; then
    mkdir -p "$release"
    cp -pR "$build"/release/* "$release"/
fi
ls -lR "$release"
