#!/usr/bin/env bash
# Runs a test program on a private Xvfb screen: run-under-xvfb.sh [--screen WxH] program [args...]
# The screen is 1280x720 unless given. The server picks a free display number itself and is stopped
# when the program ends.
set -euo pipefail
screen=1280x720
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
read -r -t 20 display <"$fifo_dir/display" || { cat "$fifo_dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
"$@"
