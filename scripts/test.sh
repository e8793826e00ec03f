#!/usr/bin/env bash
# Installs what is missing, builds Tovrin with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# Most tests spend their time waiting (for a timeout, a timer, a window
# manager), not computing: twice as many at once as there are cores keeps
# the machine busy.
test_jobs=$((2 * jobs))
export QT_QPA_PLATFORM=offscreen
started=$(date +%s)
# Each step's time, so that a slow one shows in the log.
step() { echo "== $1 ($(( $(date +%s) - started )) s in)"; }

# Here, unlike in a plain build, every warning is an error.
strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
# The test builds keep function names and line tables (what a failure's stack,
# the sanitizers' and the fuzzers' reports show) but not the types and
# variables only a debugger reads, which cost much of the time to compile and
# link.
line_tables=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

step "Linux build and tests"
# The benchmarks are built here too, so that they keep building.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${line_tables[@]}" -DTOVRIN_BUILD_BENCHMARKS=ON \
    "${strict[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$test_jobs"

# Optimisers warn differently: the program's Release configuration must build
# cleanly too, with both compilers (building is enough, the suite has run
# above; the tests and benchmarks have built with warnings as errors there).
step "Release builds"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVRIN_BUILD_TESTS=OFF "${strict[@]}"
cmake --build build-release -j "$jobs"
cmake -S . -B build-release-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTOVRIN_BUILD_TESTS=OFF "${strict[@]}"
cmake --build build-release-clang -j "$jobs"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
# LeakSanitizer comes with the first. Test discovery runs the executables while
# building, so the options hold for the build as well.
step "Sanitizer build and tests"
(
    export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${line_tables[@]}" \
        -DTOVRIN_SANITIZE=address,undefined "${strict[@]}"
    cmake --build build-asan -j "$jobs"
    ctest --test-dir build-asan --output-on-failure -j "$test_jobs"
)

# The Windows build: tovrin.exe and the test programs cross-built with
# MinGW-w64, the tests run under Wine in a Wine prefix of the build tree's own
# (made on the first run). One at a time: they share the Wine server. Wine
# draws on a private X server (the tests' own starter); the window tests
# start one each, with a window manager, as a desktop has.
step "Windows build and tests"
windows_start=$(date +%s)
scripts/build-windows.sh "${strict[@]}"
# The release (zip, installer, debug file) from the same build: the
# installer tests below install and uninstall it.
TOVRIN_WINDOWS_BUILD=build-windows scripts/package-windows.sh
tests/support/with-xvfb.sh -- ctest --test-dir build-windows --output-on-failure
echo "The Windows step took $(( $(date +%s) - windows_start )) s."

# The fuzz targets: every kept input once, then a short fresh run of each,
# two at a time as each runs on one core (fuzz/run.sh with a number of
# seconds fuzzes for longer, see fuzz/README.md).
step "Fuzz targets"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${line_tables[@]}" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTOVRIN_FUZZ=ON -DTOVRIN_BUILD_TESTS=OFF "${strict[@]}"
cmake --build build-fuzz -j "$jobs" --target reply_fuzzer reply_socket_fuzzer head_fuzzer settings_fuzzer \
    tls_stream_fuzzer certificate_pin_fuzzer service_host_fuzzer autostart_entry_fuzzer proxy_choice_fuzzer \
    retry_after_fuzzer location_answer_fuzzer history_csv_fuzzer
ctest --test-dir build-fuzz --output-on-failure
# The small readers (pins, service values, autostart entries) reach their
# depths in seconds; the stream and the replies get the longer runs.
fuzz/run.sh 20 reply head tls-stream &
fuzz_pair=$!
fuzz/run.sh 20 reply-socket settings
fuzz/run.sh 5 certificate-pin service-host autostart-entry proxy-choice retry-after location-answer history-csv
wait "$fuzz_pair"
step "Debian package"
# From the g++ Release tree above, which is the program as a distribution builds it.
TOVRIN_PACKAGE_BUILD=build-release scripts/check-package.sh
step "Done"
