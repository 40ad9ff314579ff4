#!/bin/sh
# Command-line figures: start-up of `quorin-cli --version` (target: under 50 ms) and the
# speed of `check` on a 16 MiB file (target: at least 100 MiB/s). Usage: cli_bench.sh BUILD_DIR
set -eu
build=${1:-build-bench}
cli="$build/app/quorin-cli"
[ -x "$cli" ] || { echo "cli_bench.sh: $cli not built" >&2; exit 1; }

now_ns() { date +%s%N; }

# Start-up: the median of 21 runs (the first warms the caches and is dropped).
"$cli" --version >/dev/null
runs=21
times=""
i=0
while [ "$i" -lt "$runs" ]; do
    t0=$(now_ns)
    "$cli" --version >/dev/null
    t1=$(now_ns)
    times="$times $(( (t1 - t0) / 1000 ))"
    i=$((i + 1))
done
startup_us=$(printf '%s\n' $times | sort -n | sed -n "$(( (runs + 1) / 2 ))p")

# check of a 16 MiB file (pseudo-random bytes, from a fixed seed so every run hashes the same).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c 16777216 /dev/zero | openssl enc -aes-128-ctr -K 000102030405060708090a0b0c0d0e0f \
    -iv 00000000000000000000000000000000 -nosalt 2>/dev/null > "$tmp/big.ws"
"$cli" check "$tmp/big.ws" --quiet --dat "$tmp" 2>/dev/null || true # warm the page cache
best_us=""
i=0
while [ "$i" -lt 5 ]; do
    t0=$(now_ns)
    "$cli" check "$tmp/big.ws" --quiet --dat "$tmp" 2>/dev/null || true # random bytes fail the checksum: exit 5
    t1=$(now_ns)
    us=$(( (t1 - t0) / 1000 ))
    if [ -z "$best_us" ] || [ "$us" -lt "$best_us" ]; then best_us=$us; fi
    i=$((i + 1))
done

awk -v s="$startup_us" -v c="$best_us" 'BEGIN {
    printf "| Command line | Figure | Target |\n|---|---|---|\n"
    printf "| `quorin-cli --version` start-up (median of 21) | %.1f ms | < 50 ms |\n", s / 1000
    printf "| `quorin-cli check` of 16 MiB (best of 5, whole process) | %.0f MiB/s (%.0f ms) | >= 100 MiB/s |\n", 16 / (c / 1e6), c / 1000
    printf "| the same without the start-up above | %.0f MiB/s (%.0f ms) | |\n", 16 / ((c - s) / 1e6), (c - s) / 1000
}'
