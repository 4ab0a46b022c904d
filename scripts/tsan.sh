#!/usr/bin/env bash
# ThreadSanitizer build of the core and the GUI and of the tests labelled tsan (the rtc, audio and room
# tests; the GUI's video views and their conversion threads, the room's frame hand-off, the source
# previews, the editing-application monitor; any other test that asks for it with the label), in build-tsan,
# and their run. Not part of scripts/test.sh: on two cores it would take the test command past its time
# budget. The soak stays out (scripts/soak.sh runs it), and so does the browser comparison (a share of
# decoded frames against a stock browser's, which under the sanitizer measures its slowdown).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# GLib's slice allocator hands freed blocks to the next allocation on any thread without the
# sanitizer seeing a free and a malloc: a GstBuffer made on one thread in memory another thread's
# buffer used would look like a race. Plain malloc keeps that visible.
export G_SLICE=always-malloc
# The third-party libraries synchronise in ways the sanitizer cannot see; the file lists them. The
# programs the build runs (the GUI's image converter, the model makers) are built without the sanitizer.
# Interceptors called from those libraries (their memcpy and memset above all) are not checked: each
# of their races matched a suppression anyway, but matching one costs a stack walk under the
# sanitizer's global lock, and a video codec's threads made tens of thousands a minute, which stalled
# every thread of a media test for seconds (a 320x240 VP8 stream came at a frame every few seconds).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$root/tests/support/tsan-suppressions.txt"
HALVOREN_TARGET=tsan-tests "$root/scripts/build.sh" "$root/build-tsan" \
  -DHALVOREN_SANITIZE_THREAD=ON -DHALVOREN_CORE_ONLY=OFF -DHALVOREN_BUILD_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1"
# The tests' deadlines, CTest's and their own waits, are HALVOREN_TSAN_TIME_SCALE times longer in
# this tree (tests/CMakeLists.txt): the sanitizer's slowdown alone would run them out.
# Without address-space randomisation: some kernels place mappings where the sanitizer cannot work.
junit="$root/build-tsan/ctest-junit.xml"
rm -f "$junit"
started=$(date +%s)
status=0
setarch "$(uname -m)" -R ctest --test-dir "$root/build-tsan" -L tsan -LE "soak|browser" --output-on-failure \
  --no-tests=error --output-junit "$junit" -j "${HALVOREN_JOBS:-$(nproc)}" "$@" || status=$?
[ -f "$junit" ] || exit "$(( status ? status : 1 ))"
awk -v seconds=$(( $(date +%s) - started )) '
  /<testcase /{ tests++ }
  /<failure/{ failed++ }
  END { printf "tsan.sh: %d tests ran under the sanitizer in %d s, %d failed\n", tests, seconds, failed }' "$junit"
exit "$status"
