#!/usr/bin/env bash
# Runs a test program on a private headless Wayland desktop:
#   run-under-sway.sh [--screen WxH] program [args...]
# sway on wlroots' headless back end with the pixman renderer (one output, HEADLESS-1, 1280x720 unless
# given), PipeWire with WirePlumber, and xdg-desktop-portal with its wlroots back end choosing that output
# without asking, all in a private D-Bus session (the keyring session's when inside keyring-session.sh).
# wlroots refuses to run as root: run by root, the compositor runs as nobody with a runtime folder of its
# own; the rest runs as the caller. The program sees WAYLAND_DISPLAY (a full path), SWAYSOCK, QT_QPA_PLATFORM=wayland
# and XDG_SESSION_TYPE=wayland; everything started here stops when it ends.
set -euo pipefail
if [ -z "${HALVOREN_KEYRING_SESSION:-}${HALVOREN_SWAY_SESSION:-}" ]; then
  export HALVOREN_SWAY_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
screen=1280x720
while true; do
  case "${1:-}" in
    --screen) screen=$2; shift 2 ;;
    *) break ;;
  esac
done
work=$(mktemp -d "${TMPDIR:-/tmp}/halvoren-sway-XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "run-under-sway.sh: $1" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 30 "$log" >&2; done
  exit 1
}
wait_for() { # wait_for DESCRIPTION COMMAND...: up to 20 s
  local what=$1; shift
  for _ in $(seq 400); do "$@" && return 0; sleep 0.05; done
  fail "$what did not start within 20 s"
}

compositor_run=$work/compositor-run
mkdir -m 700 "$compositor_run"
# wlroots refuses to run as root: there the compositor runs as nobody; anyone else runs it as themselves.
as_compositor=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody: "$compositor_run"
  as_compositor=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
cat >"$work/sway.conf" <<EOF
output HEADLESS-1 resolution $screen position 0 0
default_border none
default_floating_border none
EOF
chmod 644 "$work/sway.conf"
"${as_compositor[@]}" env -i PATH=/usr/bin:/bin HOME="$compositor_run" XDG_RUNTIME_DIR="$compositor_run" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
wait_for sway test -S "$compositor_run/wayland-1"
wait_for "sway's IPC" compgen -G "$compositor_run/sway-ipc.*.sock" >/dev/null
export WAYLAND_DISPLAY=$compositor_run/wayland-1
SWAYSOCK=$(compgen -G "$compositor_run/sway-ipc.*.sock" | head -n 1)
export SWAYSOCK
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway QT_QPA_PLATFORM=wayland
unset DISPLAY
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
cat >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config" <<EOF
[screencast]
chooser_type=none
output_name=HEADLESS-1
max_fps=30
EOF

pipewire >"$work/pipewire.log" 2>&1 &
pids+=($!)
wait_for PipeWire test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$work/wireplumber.log" 2>&1 &
pids+=($!)
/usr/libexec/xdg-desktop-portal-wlr --replace -l INFO >"$work/portal-wlr.log" 2>&1 &
pids+=($!)
bus_has() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
wait_for "the portal's wlroots back end" bus_has org.freedesktop.impl.portal.desktop.wlr
/usr/libexec/xdg-desktop-portal --replace >"$work/portal.log" 2>&1 &
pids+=($!)
wait_for xdg-desktop-portal bus_has org.freedesktop.portal.Desktop
"$@"
