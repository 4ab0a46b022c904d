#!/usr/bin/env bash
# Builds the project and runs every benchmark under bench/ (or those given by name).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
HALVOREN_TARGET=benchmarks "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
for program in $(find "$root/build/bench" -type f -executable -name '*Benchmark' | sort); do
  name=$(basename "$program")
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "== $name"
  "$program"
done
