#!/bin/sh
# Builds the project with sanitizers, each in a build folder of its own, and runs tests under them:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer (build-asan): the whole test suite
#   tsan  ThreadSanitizer (build-tsan): the worker, end-to-end and fault-matrix tests, and the libftdi
#         backend's receive pipe and its D2XX-level suites with the receive thread on
#   all   both (the default)
# Qt itself is not instrumented: tools/lsan.supp and tools/tsan.supp hold the reports from
# inside it that are let pass, each with its reason, and tools/tsan_qthread.cpp tells
# ThreadSanitizer about the QThread::wait() hand-over it cannot see. Anything from our code
# fails the run.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-all}
case "$mode" in
  asan|tsan|all) ;;
  *) echo "usage: sh tools/sanitize.sh [asan|tsan|all]" >&2; exit 2 ;;
esac

# The tests ThreadSanitizer runs: the ones with threads of ours in them.
tsan_tests='^(tst_workers|tst_e2e_.*|tst_fault_matrix|libftdi_pipe|libftdi_usb_(devices|commands|faults)|libftdi_adapters|libftdi_receive)$'

# configure <build dir> <sanitizer flags>
# Warnings are policed by the normal build; GCC's sanitizer instrumentation is known to
# raise false -Wmaybe-uninitialized / -Wstringop-* warnings, so they do not stop this one.
# The benchmark interposes malloc, which the sanitizer runtimes own, so it is left out.
configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIN_WERROR=OFF -DQUORIN_BENCH=OFF \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2"
}

run_asan() {
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  configure build-asan "$flags"
  cmake --build build-asan -j2
  # Qt is built without frame pointers: the fast unwinder stops at the first Qt frame,
  # too soon for tools/lsan.supp to tell Qt's own leaks from ours. The full one is slow,
  # so it goes only as deep as those suppressions need (and reports stay readable).
  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
  LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure -j2
}

run_tsan() {
  flags="-fsanitize=thread -fno-omit-frame-pointer"
  configure build-tsan "$flags"
  # Build only what the selected tests need.
  targets=$(ctest --test-dir build-tsan -N -R "$tsan_tests" | sed -n 's/^ *Test *#[0-9]*: *//p')
  [ -n "$targets" ] || { echo "sanitize.sh: no tests match $tsan_tests" >&2; exit 1; }
  # shellcheck disable=SC2086  # one target per word
  cmake --build build-tsan -j2 --target $targets
  # Qt is not instrumented: its locks and wait conditions are invisible to ThreadSanitizer,
  # so the allocations, frees and pthread calls Qt makes across its own thread hand-overs
  # (queued signals, QThread::wait) look like races. ignore_noninstrumented_modules drops
  # what interceptors see when called from Qt; every access our code makes is still checked.
  # tools/tsan_qthread.cpp gives back the one hand-over our code relies on that it cannot
  # see: a finished thread's work happens before QThread::wait() returns.
  c++ -std=c++17 -O1 -g -fPIC -shared $(pkg-config --cflags Qt5Core) tools/tsan_qthread.cpp \
    -o build-tsan/libtsan_qthread.so $(pkg-config --libs Qt5Core)
  LD_PRELOAD="$root/build-tsan/libtsan_qthread.so" \
  TSAN_OPTIONS="ignore_noninstrumented_modules=1:suppressions=$root/tools/tsan.supp:print_suppressions=0:halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j2 -R "$tsan_tests"
}

case "$mode" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
esac
