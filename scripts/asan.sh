#!/usr/bin/env bash
# AddressSanitizer and UndefinedBehaviorSanitizer build of the core and its tests (GCC) in build-asan,
# and their run: asan.sh [ctest options...]. Not part of scripts/test.sh: on two cores with a cold
# compiler cache its build and its tests' run (the slow unwinder makes them several times slower)
# alone would take the test command past its time budget. The corpus replays of the fuzz targets run
# here too, so the readers of outside input meet their corpora under both; the soak stays out
# (scripts/soak.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${HALVOREN_JOBS:-$(nproc)}
# Line tables are all the sanitizers' reports need, and full debug information costs a quarter of
# this build's time.
HALVOREN_TARGET="core-tests" "$root/scripts/build.sh" "$root/build-asan" \
  -DHALVOREN_SANITIZE=ON -DHALVOREN_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
# Leak detection is on: a test process frees everything it made before it exits, apart from the
# third-party leaks listed, each with its reason, in the suppressions file. The libraries have no
# frame pointers, so only the slow unwinder gives an allocation the stack that says whose it is; ten
# frames reach every suppressed library's entry point and keep the slow unwinder's cost bearable.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/tests/support/leak-suppressions.txt":print_suppressions=0
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10:abort_on_error=1
junit="$root/build-asan/ctest-junit.xml"
rm -f "$junit"
ctest --test-dir "$root/build-asan" -L core -LE soak --output-on-failure --no-tests=error \
  --output-junit "$junit" -j "$jobs" "$@"
# As in test.sh, a test that reports itself skipped fails the run.
skipped=$(awk -F'"' '/<testcase /{name=$2} /<skipped/{print "  " name}' "$junit")
if [ -n "$skipped" ]; then
  printf 'These tests reported themselves skipped:\n%s\n' "$skipped" >&2
  exit 1
fi
# The GUI's tests are not built here: their leak reports are still being worked through. Build and run
# them by hand with the fast unwinder (the slow one deadlocks against the LLVM JIT of Mesa's software
# driver, which registers unwind tables under the lock it takes):
#   HALVOREN_TARGET=gui-tests scripts/build.sh build-asan ... (the options above)
#   ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=1:abort_on_error=1 ctest --test-dir build-asan -L gui
