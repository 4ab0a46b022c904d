#!/usr/bin/env bash
# installed-halvoren.sh [arguments...]: runs the installed Halvoren (/usr/bin) with the checkout this
# script is in, and the build folder HALVOREN_HIDDEN_BUILD names, hidden behind empty folders in a mount
# namespace of its own, so that a run which reached into either fails instead of passing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
exec unshare -m --propagation private bash -c '
  set -euo pipefail
  # The build first: it may lie inside the checkout, which hides it once covered.
  for tree in ${2:+"$2"} "$1"; do
    mount -t tmpfs -o size=1m,mode=755 halvoren-hidden-tree "$tree"
  done
  shift 2
  cd /
  exec /usr/bin/Halvoren "$@"' installed-halvoren "$root" "${HALVOREN_HIDDEN_BUILD:-}" "$@"
