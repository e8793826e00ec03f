#!/usr/bin/env bash
# Installs what is missing, builds Tovrin and starts it.
# Extra arguments go to CMake, for example -DTOVRIN_SERVICE_HOST=myhost:8080.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j "$(nproc)" --target tovrin
exec build/tovrin
