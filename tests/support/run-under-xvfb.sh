#!/usr/bin/env bash
# Runs a test program on a private Xvfb screen:
#   run-under-xvfb.sh [--screen WxH] [--openbox] program [args...]
# The screen is 1280x720 unless given; --openbox runs the openbox window manager on it first, for
# tests where stacking, frames or activation matter. The server picks a free display number itself and
# is stopped (with the window manager) when the program ends.
set -euo pipefail
screen=1280x720
window_manager=no
while true; do
  case "${1:-}" in
    --screen) screen=$2; shift 2 ;;
    --openbox) window_manager=yes; shift ;;
    *) break ;;
  esac
done
fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
# On a loaded machine the server now and then fails to compile its keymap and exits at once ("XKB:
# Failed to compile keymap", once in a few dozen starts with several servers starting at once): that
# start is tried again, twice at most.
display=
for attempt in 1 2 3; do
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
  if read -r -t 20 display <"$fifo_dir/display"; then
    break
  fi
  display=
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  echo "run-under-xvfb.sh: Xvfb did not start (attempt $attempt):" >&2
  cat "$fifo_dir/xvfb.log" >&2
done
[ -n "$display" ] || exit 1
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
if [ "$window_manager" = yes ]; then
  # An empty configuration keeps openbox's defaults; an unreadable one opens an error dialog over the
  # screen, which then covers what the tests read back.
  echo '<openbox_config xmlns="http://openbox.org/3.4/rc"/>' >"$fifo_dir/rc.xml"
  openbox --sm-disable --config-file "$fifo_dir/rc.xml" >"$fifo_dir/openbox.log" 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
  # The window manager is running once it has claimed the screen's window-manager selection.
  # Tests that asked for it read frames and stacking it makes: without it they would fail later, for
  # reasons far from this one.
  wm_running=no
  for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_running=yes; break; }
    sleep 0.05
  done
  if [ "$wm_running" = no ]; then
    echo "run-under-xvfb.sh: openbox did not start within 20 s" >&2
    cat "$fifo_dir/openbox.log" >&2
    exit 1
  fi
fi
"$@"
