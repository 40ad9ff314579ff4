#!/bin/sh
# Builds the transfer benchmark and quorin-cli (Release, in build-bench) and runs both: the
# transfer table, then the command-line table (bench/cli_bench.sh), on stdout. Options: --wait-load waits (up to about five minutes) for the 1-minute load
# average to fall below 1.5 before measuring; the rest go to the benchmark
# (--instant-only, --realtime-only, --only NAME-PREFIX).
set -eu
cd "$(dirname "$0")/.."

wait_load=0
if [ "${1:-}" = "--wait-load" ]; then
    wait_load=1
    shift
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORIN_BENCH=ON >/dev/null
cmake --build build-bench -j2 --target quorin_bench quorin-cli >/dev/null

if [ "$wait_load" = 1 ]; then
    tries=0
    while :; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        if awk -v l="$load" 'BEGIN { exit !(l < 1.5) }'; then
            break
        fi
        tries=$((tries + 1))
        if [ "$tries" -ge 10 ]; then
            echo "bench.sh: load still $load after $tries tries; measuring anyway" >&2
            break
        fi
        echo "bench.sh: load $load, waiting 30 s" >&2
        sleep 30
    done
fi

build-bench/bench/quorin_bench "$@"
echo
exec sh bench/cli_bench.sh build-bench
