#!/usr/bin/env bash
# Runs a command against a private PulseAudio daemon of its own: a null sink "halvoren_null"
# (48 kHz stereo, shown as "HalvorenNull"), and a microphone "halvoren_mic" ("HalvorenMic") that
# hears the sink's monitor, so whatever plays into the sink is captured. The daemon is always
# stopped and its folder removed, whatever the command does.
set -u
dir=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$dir/home" "$dir/runtime"
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
  pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disable-shm=yes \
  --log-target=stderr --log-level=error \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
  -L "module-null-sink sink_name=halvoren_null rate=48000 channels=2 sink_properties=device.description=HalvorenNull" \
  -L "module-remap-source master=halvoren_null.monitor source_name=halvoren_mic source_properties=device.description=HalvorenMic" \
  2>"$dir/daemon.log" &
pid=$!

export PULSE_SERVER="unix:$dir/native"
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "PulseAudio did not start:" >&2
  cat "$dir/daemon.log" >&2
  exit 1
fi
pactl set-default-source halvoren_mic

"$@"
