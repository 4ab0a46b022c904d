#!/usr/bin/env bash
# AddressSanitizer and UndefinedBehaviorSanitizer build of everything (GCC) in build-asan, and the run of
# every test program in it, the core's, the GUI's, the native base and component libraries' and the
# shell's, the program itself where a test starts it: asan.sh [ctest options...]. Not part of
# scripts/test.sh: on two cores with a cold compiler cache its build and its tests' run alone would take
# the test command past its time budget. The corpus replays of the fuzz targets run here too, so the
# readers of outside input meet their corpora under both; the soak stays out (scripts/soak.sh), and so
# does the browser comparison (a share of decoded frames against a stock browser's, which measures the
# instrumented client's speed here, not its memory), and so does the package
# test: it installs the build's program and runs it with the build hidden, where the sanitizers'
# preloaded library cannot reach it, and no instrumented program is ever packaged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${HALVOREN_JOBS:-$(nproc)}
# The window tests read the screen back and wait for the window manager; more of them at once than
# this stretches their waits past what they allow.
test_jobs=${HALVOREN_TEST_JOBS:-$(( jobs < 6 ? jobs : 6 ))}
build="$root/build-asan"
# Line tables are all the sanitizers' reports need, and full debug information costs a quarter of
# this build's time.
"$root/scripts/build.sh" "$build" \
  -DHALVOREN_SANITIZE=ON -DHALVOREN_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
# Leak detection is on: a test process frees everything it made before it exits, apart from the
# third-party leaks listed, each with its reason, in the suppressions file. The libraries have no
# frame pointers, so only the slow unwinder gives an allocation the stack that says whose it is; ten
# frames reach every suppressed library's entry point and keep the slow unwinder's cost bearable.
# The slow unwinder would deadlock in any process where the software Vulkan or GL driver has compiled
# a shader, unless the JIT's unwind tables stay unregistered, and the drivers' one-time set-up would
# look leaked once they are unloaded: every process of the run, whatever starts it, gets the library
# that sees to both (tests/support/asan). It is not the sanitizer's runtime and defines nothing the
# sanitizer intercepts, so its place before that runtime is harmless.
preload="$build/tests/support/libhalvoren_asan_preload.so"
[ -f "$preload" ] || { echo "asan.sh: $preload was not built" >&2; exit 1; }
export LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions="$root/tests/support/ubsan-suppressions.txt"
export LSAN_OPTIONS=suppressions="$root/tests/support/leak-suppressions.txt":print_suppressions=0
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10:abort_on_error=1:verify_asan_link_order=0
junit="$build/ctest-junit.xml"
rm -f "$junit"
started=$(date +%s)
status=0
ctest --test-dir "$build" -LE "soak|browser|package" --output-on-failure --no-tests=error --output-junit "$junit" \
  -j "$test_jobs" "$@" || status=$?
# How many ran, and for how long: the figure to compare with the test command's. An interrupted run
# leaves no report.
[ -f "$junit" ] || exit "$(( status ? status : 1 ))"
awk -v seconds=$(( $(date +%s) - started )) '
  /<testcase /{ tests++ }
  /<failure/{ failed++ }
  END { printf "asan.sh: %d tests ran under the sanitizers in %d s, %d failed\n", tests, seconds, failed }' "$junit"
# As in test.sh, a test that reports itself skipped fails the run.
skipped=$(awk -F'"' '/<testcase /{name=$2} /<skipped/{print "  " name}' "$junit")
if [ -n "$skipped" ]; then
  printf 'These tests reported themselves skipped:\n%s\n' "$skipped" >&2
  exit 1
fi
exit "$status"
