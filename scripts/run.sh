#!/usr/bin/env bash
# Installs what the project needs, builds it and starts the program Halvoren (a link given on the
# command line, such as halvoren://<environment>/rooms/<room hash>, opens that room's access screen).
# Without an X display it runs on a private Xvfb screen (the window is then only in that screen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tests/support/run-under-xvfb.sh" --openbox "$root/build/Halvoren" "$@"
fi
exec "$root/build/Halvoren" "$@"
