#!/usr/bin/env bash
# Runs each fuzz target for a while, 30 seconds unless told otherwise, on a
# scratch corpus seeded from fuzz/corpus/. Inputs that crash or hang land in
# build-fuzz/findings/; add them to fuzz/corpus/<target>/ once mended so that
# the corpus run of every test keeps them mended. Build first: see
# fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=${TOVRIN_FUZZ_BUILD:-build-fuzz}

# Every target, or those named after the number of seconds: fuzz/run.sh 600 settings
targets=("${@:2}")
[ ${#targets[@]} -eq 0 ] && targets=(reply reply-socket head settings tls-stream certificate-pin service-host autostart-entry proxy-choice retry-after location-answer history-csv)

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
    work="$build/fuzz-work/$target"
    log="$build/fuzz-work/$target.log"
    mkdir -p "$work"
    # Replies long enough for over-long lines and bodies of several receive
    # chunks, heads long enough to reach the cookie limits, settings files
    # long enough for wrapped hex lists and many keys, autostart entries past
    # their size limit; pins and service values are short.
    case "$target" in
        reply | reply-socket | autostart-entry) max_len=70000 ;;
        head) max_len=65536 ;;
        location-answer) max_len=65600 ;;
        certificate-pin | service-host | proxy-choice | retry-after) max_len=512 ;;
        history-csv) max_len=16384 ;;
        *) max_len=8192 ;;
    esac
    # The tokens the parsers look for, so that mutations speak their language.
    case "$target" in
        settings) dict=fuzz/reg.dict ;;
        tls-stream) dict=fuzz/tls.dict ;;
        autostart-entry) dict=fuzz/desktop.dict ;;
        certificate-pin) dict=fuzz/pin.dict ;;
        service-host | proxy-choice) dict=fuzz/service.dict ;;
        location-answer) dict=fuzz/json.dict ;;
        history-csv) dict=fuzz/history.dict ;;
        *) dict=fuzz/http.dict ;;
    esac
    echo "Fuzzing ${target//-/_}_fuzzer for ${seconds} s (log: $log)"
    if ! "$build/fuzz/${target//-/_}_fuzzer" "$work" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" -dict="$dict" \
        -artifact_prefix="$build/findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "${target//-/_}_fuzzer found a failing input: see $build/findings/" >&2
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
done
