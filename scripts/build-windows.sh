#!/usr/bin/env bash
# Builds tovrin.exe for 64-bit Windows on Linux with MinGW-w64, into
# build-windows/ (or the folder in TOVRIN_WINDOWS_BUILD). Arguments go to the
# configure step, for example -DCMAKE_COMPILE_WARNING_AS_ERROR=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TOVRIN_WINDOWS_BUILD:-build-windows}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build "$build" -j "$(nproc)"
