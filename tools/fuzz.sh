#!/bin/sh
# Builds the libFuzzer targets with clang (sanitizers on, build-fuzz/) and runs each one for
# the given number of seconds, then prints each target's exec count.
#
#   tools/fuzz.sh [-j N] <seconds> [target...]
#
# -j N runs up to N targets at the same time (one process each; at most 2 on a 2-core
# machine). Targets default to all of them. Seeds are read from fuzz/corpus/<target>/ and never
# written; new inputs go to build-fuzz/corpus/<target>/, crash/timeout inputs to
# build-fuzz/artifacts/<target>/, the fuzzer's output to build-fuzz/logs/<target>.log;
# fuzz/<target>.dict, when present, is passed as the fuzzer's dictionary.
# Exits non-zero when any target found something.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-fuzz"
ALL="fuzz_adapter_intake fuzz_port_read fuzz_device_info fuzz_cart_header fuzz_rom_footer fuzz_known_dumps fuzz_demo_state"

usage() {
    echo "usage: tools/fuzz.sh [-j N] <seconds> [target...]   (targets: $ALL)" >&2
    exit 2
}

JOBS=1
if [ "${1:-}" = "-j" ]; then
    [ $# -ge 2 ] || usage
    JOBS=$2
    shift 2
fi
case "$JOBS" in 1|2) ;; *) echo "fuzz.sh: -j takes 1 or 2" >&2; exit 2 ;; esac
[ $# -ge 1 ] || usage
SECONDS_EACH=$1
shift
case "$SECONDS_EACH" in ''|*[!0-9]*) usage ;; esac
TARGETS=${*:-$ALL}
for t in $TARGETS; do
    case " $ALL " in *" $t "*) ;; *) echo "fuzz.sh: unknown target $t" >&2; usage ;; esac
done

command -v clang++-14 >/dev/null || { echo "fuzz.sh: clang++-14 is missing (apt-get install clang-14 libclang-rt-14-dev)" >&2; exit 1; }
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DQUORIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$BUILD" -j2 --target $TARGETS

mkdir -p "$BUILD/logs"
run_one() {
    t=$1
    mkdir -p "$BUILD/corpus/$t" "$BUILD/artifacts/$t"
    dict=
    [ -f "$ROOT/fuzz/$t.dict" ] && dict="-dict=$ROOT/fuzz/$t.dict"
    # -timeout: an input that runs 10 s counts as a hang. Exit status is read from the log.
    # shellcheck disable=SC2086
    "$BUILD/fuzz/$t" $dict -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t/" \
        "$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$BUILD/logs/$t.log" 2>&1 || true
}

running=0
for t in $TARGETS; do
    echo "fuzzing $t for ${SECONDS_EACH}s (log: build-fuzz/logs/$t.log)"
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait
        running=0
    fi
done
wait

status=0
printf '\n%-22s %8s %14s %10s %8s  %s\n' target seconds execs exec/s corpus findings
for t in $TARGETS; do
    log="$BUILD/logs/$t.log"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    corpus=$(find "$BUILD/corpus/$t" -type f | wc -l)
    findings=$(find "$BUILD/artifacts/$t" -type f | wc -l)
    if grep -q -E '^==[0-9]+==ERROR|^SUMMARY|invariant failed|ALARM: working on the last Unit' "$log"; then
        findings="$findings (see log)"
        status=1
    elif [ "$findings" != 0 ]; then
        status=1
    fi
    printf '%-22s %8s %14s %10s %8s  %s\n' "$t" "$SECONDS_EACH" "${execs:-?}" "${rate:-?}" "$corpus" "$findings"
done
exit $status
