#!/usr/bin/env bash
# Times N fetches of /ip.php3 from a local nginx through our HTTP client, and
# the same N fetches with curl in one process (given the URL N times, so it
# keeps its connection too); prints both times per fetch and their ratio.
# Usage: bench/fetch-vs-curl.sh [N]   (default 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-20000}

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build --target tovrin_fetch_bench >/dev/null

prefix=$(mktemp -d /tmp/tovrin-bench-XXXXXX)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$prefix/tmp"
sed -e "s|@PREFIX@|$prefix|g" -e "s|@PORT@|$port|g" tests/nginx/nginx.conf.in |
    sed -e "s|access_log .*|access_log off;|" >"$prefix/nginx.conf"
/usr/sbin/nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
nginx_pid=$!
trap 'kill $nginx_pid 2>/dev/null; wait $nginx_pid 2>/dev/null; rm -rf "$prefix"' EXIT
for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/ip.php3" && break
    sleep 0.05
done

ours=$(build/bench/tovrin_fetch_bench "127.0.0.1:$port" "$count")
ours_us=$(sed -n 's/.*per_fetch_us=\([0-9.]*\).*/\1/p' <<<"$ours")

url="http://127.0.0.1:$port/ip.php3"
config="$prefix/curl.config"
for _ in $(seq "$count"); do echo "url = \"$url\""; echo "output = /dev/null"; done >"$config"
start=$(date +%s%N)
curl -s -K "$config"
end=$(date +%s%N)
curl_us=$(awk -v t=$((end - start)) -v n="$count" 'BEGIN { printf "%.2f", t / 1000 / n }')

echo "fetches:            $count"
echo "tovrin per fetch:   ${ours_us} us"
echo "curl per fetch:     ${curl_us} us (one process, connection kept)"
awk -v a="$ours_us" -v b="$curl_us" 'BEGIN { printf "ratio tovrin/curl: %.2f\n", a / b }'
