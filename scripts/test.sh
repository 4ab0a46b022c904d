#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test (the room soak in its short form, and
# each fuzz target on its corpus). Arguments are CMake options for the build. It must stay under 45
# minutes on a fresh two-core machine with a cold compiler cache, so the slower checks are scripts of
# their own: scripts/fuzz.sh (the search for new inputs, in a clang build instrumented with
# AddressSanitizer and UndefinedBehaviorSanitizer; HALVOREN_FUZZ=1 runs it here too), scripts/asan.sh
# (the core's tests and the corpus replays under those sanitizers), scripts/tsan.sh (ThreadSanitizer)
# and scripts/soak.sh (the full room soak). The package's test (InstalledPackageTest) needs root, as CI
# runs: it installs the package made by scripts/package.sh with apt and removes it again at its end.
# The compiler cache stays on (outside the clone): a miss costs a sixth more, a hit almost nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${HALVOREN_JOBS:-$(nproc)}
# Most tests spend their time waiting on servers, peers and real-time media rather than computing: on two
# cores, four at once kept both busy (85 %) and took three quarters of the time two did.
test_jobs=${HALVOREN_TEST_JOBS:-$((jobs + 2))}

"$root/scripts/install-deps.sh"

# The core's areas and the GUI's folders use each other only downward; the script prints every include
# that does not.
python3 "$root/scripts/check-layers.py" "$root"
# The QML and JavaScript take their colours from the design system's tokens; the script prints every
# colour written elsewhere.
python3 "$root/scripts/check-colours.py" "$root"
# Each class's members live in the class's own file; the script prints every file that holds members of a
# class declared in a file of another name.
python3 "$root/scripts/check-class-files.py" "$root"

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
# The browser test (our client beside two stock browsers on a lossy network, `ctest -L browser`) is not
# reliable: with our half-second key frames on a lossy link a browser shows about 97 % of our frames, and
# whether a run passes is decided by the chance of a packet Janus lost for good on one browser's leg (2 of
# 17 runs failed on a quiet 15-core machine; two browsers differ by up to 16 % of frames in one run), so it
# is left out.
run_tests "$root/build" -j "$test_jobs" -LE "soak|gui-window|browser"
# The tests that drive real windows by the pointer and read the screen back run after the others, so
# that the machine's other work does not stretch the waits they allow for the window manager.
run_tests "$root/build" -j "$test_jobs" -L gui-window -LE soak
# The room soak's short form (about two minutes; scripts/soak.sh runs the full ten) runs on its own
# after the others, so that their load does not stand in for the faults it injects.
run_tests "$root/build" -L soak

if [ "${HALVOREN_FUZZ:-0}" != 0 ]; then
  HALVOREN_JOBS=$jobs "$root/scripts/fuzz.sh"
fi
