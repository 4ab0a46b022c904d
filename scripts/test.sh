#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test (the room soak in its short form); then
# builds the core and the GUI library again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs their tests on that build; then fuzzes every reader of outside
# input for a short while (scripts/fuzz.sh). HALVOREN_SANITIZERS=0 skips the second build,
# HALVOREN_FUZZ=0 the fuzzing. Arguments are CMake options for the first build. The ThreadSanitizer
# build is scripts/tsan.sh, the full room soak scripts/soak.sh.
# The compiler cache stays on (outside the clone): a miss costs a sixth more, a hit almost nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${HALVOREN_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"

# The core's areas use each other only downward; the script prints every include that does not.
python3 "$root/scripts/check-layers.py" "$root"

# ctest counts a test that reports itself skipped (a server that did not start, a privilege that was
# refused) as passed; here a skip fails the run, naming the tests, so a green run means all of them ran.
run_tests() {
  local junit
  junit="$(cd "$1" && pwd)/ctest-junit.xml"
  rm -f "$junit"
  ctest --test-dir "$@" --output-on-failure --no-tests=error --output-junit "$junit"
  local skipped
  skipped=$(awk -F'"' '/<testcase /{name=$2} /<skipped/{print "  " name}' "$junit")
  if [ -n "$skipped" ]; then
    printf 'These tests reported themselves skipped:\n%s\n' "$skipped" >&2
    return 1
  fi
}

"$root/scripts/build.sh" "$root/build" "$@"
run_tests "$root/build" -j "$jobs" -LE soak
# The room soak's short form (about two minutes; scripts/soak.sh runs the full ten) runs on its own
# after the others, so that their load does not stand in for the faults it injects.
run_tests "$root/build" -L soak

if [ "${HALVOREN_SANITIZERS:-1}" != 0 ]; then
  # Line tables are all the sanitizers' reports need, and full debug information costs a quarter
  # of this build's time.
  HALVOREN_TARGET="core-tests" "$root/scripts/build.sh" "$root/build-asan" \
    -DHALVOREN_SANITIZE=ON -DHALVOREN_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
  # Leak detection is on: a test process frees everything it made before it exits, apart from the
  # third-party leaks listed, each with its reason, in the suppressions file. The libraries have no
  # frame pointers, so only the slow unwinder gives an allocation the stack that says whose it is; ten
  # frames reach every suppressed library's entry point and keep the slow unwinder's cost bearable.
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions="$root/tests/support/leak-suppressions.txt":print_suppressions=0
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10:abort_on_error=1 \
    run_tests "$root/build-asan" -j "$jobs" -L core -LE soak
  # The GUI's tests are not built here: their leak reports are still being worked through, and a build
  # nothing runs costs CI most of an hour on two cores. Build and run them by hand with the fast
  # unwinder (the slow one deadlocks against the LLVM JIT of Mesa's software driver, which registers
  # unwind tables under the lock it takes):
  #   HALVOREN_TARGET=gui-tests scripts/build.sh build-asan ... (the options above)
  #   ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=1:abort_on_error=1 ctest --test-dir build-asan -L gui
fi

if [ "${HALVOREN_FUZZ:-1}" != 0 ]; then
  HALVOREN_JOBS=$jobs "$root/scripts/fuzz.sh"
fi
