#!/usr/bin/env bash
# The room soak at full length: builds the room soak test and runs it for HALVOREN_SOAK_SECONDS (600)
# seconds; it prints its figures (reconnection times, packets dropped, descriptors, threads and
# resident memory after the first round and at the end). scripts/test.sh runs the short form.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${HALVOREN_SOAK_SECONDS:-600}
HALVOREN_TARGET=RoomSoakTest "$root/scripts/build.sh" "$root/build"
# Run as ctest would (its network namespace, keyring and sound server wrappers), but without the
# test's two-minute time-out; the whole output goes to build/soak.log, the figures and the verdict to
# the terminal.
command=$(ctest --test-dir "$root/build" -R '^RoomSoakTest$' --show-only=json-v1 |
  python3 -c 'import json, shlex, sys; print(shlex.join(json.load(sys.stdin)["tests"][0]["command"]))')
status=0
(cd "$root/build" && HALVOREN_SOAK_SECONDS=$seconds eval "$command") >"$root/build/soak.log" 2>&1 || status=$?
grep -E '^(SOAK:|.*Failure|Expected|  Actual|Value of|Which is|.*actual:|\[  FAILED|\[       OK)' "$root/build/soak.log" || true
exit $status
