#!/usr/bin/env bash
# Configures and builds the project: build.sh [build-dir] [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# The default build type keeps its optimisation without debug information: nothing the scripts run reads
# it, and it costs a third of the core's compile time. Every script builds with these flags (options given
# override them), so the run and the test commands share one tree and the compiler cache.
configure=(cmake -S "$root" -B "$dir" -G Ninja
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" "$@")
# A tree configured with these same options is left to ninja, which configures it again itself when
# a CMake file changed; a full configure takes seconds even when nothing changed.
stamp=$dir/.halvoren-configured-with
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${configure[*]}" ]; then
  rm -f "$stamp"
  "${configure[@]}" >/dev/null
  printf '%s' "${configure[*]}" >"$stamp"
fi
cmake --build "$dir" -j "${HALVOREN_JOBS:-$(nproc)}" ${HALVOREN_TARGET:+--target $HALVOREN_TARGET}
