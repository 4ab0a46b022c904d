#!/usr/bin/env bash
# Builds the fuzz targets (clang 14, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, the
# core and the targets only) in build-fuzz and runs each: first every file of its corpus under
# fuzz/corpus (the crashes found before stay fixed), then a search of HALVOREN_FUZZ_SECONDS (12) seconds.
# New inputs go to build-fuzz/corpus, crash inputs to build-fuzz/crashes; nothing is written into the
# clone. fuzz.sh [target...] runs the targets named, every target without arguments, HALVOREN_JOBS
# (the cores) of them at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${HALVOREN_FUZZ_BUILD:-$root/build-fuzz}
seconds=${HALVOREN_FUZZ_SECONDS:-12}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}

# Instrumented for coverage with the sanitizers' checks, at -O1 with line tables only for the reports.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DHALVOREN_FUZZ=ON -DHALVOREN_CORE_ONLY=ON \
  -DHALVOREN_BUILD_TESTS=OFF -DHALVOREN_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" >/dev/null
cmake --build "$dir" -j "${HALVOREN_JOBS:-$(nproc)}" --target fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for corpus in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

# The third-party libraries keep some allocations for the process's life; the core's tests list them.
export LSAN_OPTIONS=suppressions="$root/tests/support/leak-suppressions.txt":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/crashes"
jobs=${HALVOREN_JOBS:-$(nproc)}

# fuzz_one <target>: its corpus, then the search; its summary line goes to <target>.result, and the
# log's tail too when it found a crash.
fuzz_one() {
  local target=$1 work="$dir/corpus/$1" log="$dir/$1.log" result="$dir/$1.result"
  mkdir -p "$work"
  # Inputs larger than the largest seed are not tried; a single input may take 30 s (a media file's
  # open and decode under the sanitizers on a loaded machine).
  if "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$dir/crashes/$target-" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-24s %9s executions in %s s, corpus %s files\n' "$target" "${runs:-?}" "$seconds" \
      "$(find "$work" "$root/fuzz/corpus/$target" -type f | wc -l)" >"$result"
  else
    { printf '%-24s FAILED, its log:\n' "$target"; grep -v '^#[0-9]' "$log" | tail -n 60; } >"$result"
  fi
}

# As many targets at once as there are cores (each fuzzer is one process on one core), so the stage
# takes about targets x seconds / cores.
rm -f "$dir"/*.result
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=()
total=0
for target in "${targets[@]}"; do
  cat "$dir/$target.result"
  if grep -q '^[^ ]* *FAILED' "$dir/$target.result"; then
    failed+=("$target")
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$target.log")
    total=$((total + ${runs:-0}))
  fi
done
printf 'fuzz: %s executions in all\n' "$total"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'These fuzz targets found a crash (inputs in %s): %s\n' "$dir/crashes" "${failed[*]}" >&2
  exit 1
fi
