#!/usr/bin/env bash
# Runs each fuzz target for a while, 30 seconds unless told otherwise, on a
# scratch corpus seeded from fuzz/corpus/. Inputs that crash or hang land in
# build-fuzz/findings/; add them to fuzz/corpus/<target>/ once mended so that
# the corpus run of every test keeps them mended. Build first: see "Fuzzing"
# in the README.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=${TOVRIN_FUZZ_BUILD:-build-fuzz}

mkdir -p "$build/findings"
for target in reply head; do
    work="$build/fuzz-work/$target"
    log="$build/fuzz-work/$target.log"
    mkdir -p "$work"
    # Replies long enough for over-long lines and bodies of several receive chunks.
    max_len=4096
    [ "$target" = reply ] && max_len=70000
    echo "Fuzzing ${target}_fuzzer for ${seconds} s (log: $log)"
    if ! "$build/fuzz/${target}_fuzzer" "$work" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" \
        -artifact_prefix="$build/findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "${target}_fuzzer found a failing input: see $build/findings/" >&2
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
done
