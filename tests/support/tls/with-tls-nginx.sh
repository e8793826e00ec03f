#!/usr/bin/env bash
# Runs a command beside the tests' TLS servers: nginx from the system with
# tests/support/nginx/nginx-tls.conf.in on free loopback ports, serving certificates
# made by make-certificates.sh (in $TOVRIN_TLS_CERTS when set, else in the
# scratch folder). The command sees
#   TOVRIN_TLS_TEST_CERTS  the certificates' folder (ca.pem, NAME.sha256, ...)
#   TOVRIN_TLS_TEST_PORTS  "good=P expired=P othername=P selfsigned=P alert=P scripted=P"
# (scripted: scripted-tls-server.py, whose replies misbehave on purpose)
# and its exit code is this script's. nginx and that server are stopped
# after it, and the scratch folder removed.
#
#   with-tls-nginx.sh [--] command args...
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
template=$here/../nginx/nginx-tls.conf.in
nginx=/usr/sbin/nginx
[ "${1:-}" = "--" ] && shift
if [ $# -eq 0 ]; then
    echo "usage: $0 [--] command args..." >&2
    exit 2
fi
if [ ! -x "$nginx" ]; then
    echo "nginx is not installed; scripts/install-deps.sh installs it" >&2
    exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-tls-nginx.XXXXXX")
pid=
scripted_pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    if [ -n "$scripted_pid" ]; then
        kill "$scripted_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

certs=${TOVRIN_TLS_CERTS:-$scratch/certs}
sh "$here/make-certificates.sh" "$certs" >/dev/null
certs=$(cd "$certs" && pwd)

prefix=$scratch/nginx
mkdir -p "$prefix/tmp"
# A body one byte over the client's limit on a kept body (16 MiB).
head -c $((16 * 1024 * 1024 + 1)) /dev/zero | tr '\0' 'x' > "$prefix/large"
names=(good expired othername selfsigned alert)

accepts() {  # port: whether a connection to it on 127.0.0.1 is taken
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Starts nginx on free ports as the system hands them out (each bound to port
# 0 and read back, all held open together so that no two are the same).
# Fails when nginx does not start: with 2 when a port was taken by another
# program between its picking and nginx's bind, else with 1.
start_nginx() {
    mapfile -t ports < <(python3 - "${#names[@]}" <<'X'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
for s in held:
    print(s.getsockname()[1])
X
)
    local sed_args=(-e "s#@PREFIX@#$prefix#g" -e "s#@CERTS@#$certs#g")
    portlist=
    for i in "${!names[@]}"; do
        upper=$(echo "${names[$i]}" | tr '[:lower:]' '[:upper:]')
        sed_args+=(-e "s#@PORT_${upper}@#${ports[$i]}#g")
        portlist="$portlist${portlist:+ }${names[$i]}=${ports[$i]}"
    done
    sed "${sed_args[@]}" "$template" > "$prefix/nginx.conf"
    rm -f "$prefix/error.log" "$prefix/nginx.pid"
    "$nginx" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
    pid=$!
    # nginx writes its pid file once it has bound every port; one that cannot
    # bind says so in its log at once (and tries again for a while).
    for _ in $(seq 500); do
        [ -e "$prefix/nginx.pid" ] && break
        local taken=false
        grep -q "Address already in use" "$prefix/error.log" 2>/dev/null && taken=true
        if $taken || ! kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            pid=
            $taken && return 2
            return 1
        fi
        sleep 0.01
    done
    [ -e "$prefix/nginx.pid" ] || return 1
    for port in "${ports[@]}"; do
        for _ in $(seq 500); do
            accepts "$port" && break
            sleep 0.01
        done
        accepts "$port" || return 1
    done
}

for attempt in 1 2 3 4 5; do
    status=0
    start_nginx || status=$?
    [ "$status" = 0 ] && break
    if [ "$status" != 2 ] || [ "$attempt" = 5 ]; then
        echo "nginx did not start:" >&2
        cat "$prefix/error.log" >&2 || true
        exit 1
    fi
done

python3 "$here/scripted-tls-server.py" "$certs" > "$scratch/scripted" &
for _ in $(seq 500); do
    [ -s "$scratch/scripted" ] && break
    sleep 0.01
done
read -r scripted_port scripted_pid < "$scratch/scripted" || true
if [ -z "${scripted_port:-}" ]; then
    echo "scripted-tls-server.py did not start" >&2
    exit 1
fi
portlist="$portlist scripted=$scripted_port"

export TOVRIN_TLS_TEST_CERTS=$certs
export TOVRIN_TLS_TEST_PORTS=$portlist
status=0
"$@" || status=$?
exit "$status"
