#!/usr/bin/env bash
# run.sh [--isolated] [Halvoren arguments...]
# Installs what the project needs, builds it and starts Halvoren as a new guest in the demo room of a
# local development service (tools/devservice) with a local Janus. Both run in a private network
# namespace (a veth pair with private addresses, as the tests make) together with every Halvoren this
# command starts, so no media crosses the machine's own interfaces; making it needs root (as root, or
# with --isolated through sudo). Each run signs a new guest in, in a profile of its own (a fresh home
# with a private D-Bus session and Secret Service, deleted when it quits), so a second run joins the
# same room as another participant. The service and Janus are started by the first run and stopped
# when the last Halvoren this command started quits. Without an X display Halvoren runs on a private
# Xvfb screen. Arguments other than --isolated go to Halvoren after the room's link.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

isolated=0
arguments=()
for argument in "$@"; do
  if [ "$argument" = --isolated ]; then isolated=1; else arguments+=("$argument"); fi
done

if [ "$(id -u)" -ne 0 ]; then
  if [ "$isolated" = 1 ]; then
    echo "run.sh: the private network namespace needs root; asking sudo" >&2
    exec sudo --preserve-env=DISPLAY,XAUTHORITY "$0" "$@"
  fi
  cat >&2 <<'EOF'
run.sh: Halvoren runs here against a local development service and a local Janus inside a private
network namespace, so that no media crosses this machine's interfaces; making the namespace needs
root. Run the command as root, or add --isolated to have it ask sudo:
    bash scripts/run.sh --isolated
EOF
  exit 1
fi

"$root/scripts/install-deps.sh"
# Only what a run starts: the tests and benchmarks are the test command's.
HALVOREN_TARGET="Halvoren halvoren-devservice halvoren-dev-guest" "$root/scripts/build.sh" "$root/build"

state=$root/build/devrun
# One namespace a checkout: another checkout's runs (and their clean-up) keep to their own.
namespace=halvoren-dev-$(printf '%s' "$root" | sha1sum | cut -c1-8)
# The namespace's own end of the veth pair: Janus gathers on it, never on loopback.
media_address=10.213.1.1
mkdir -p "$state/runs" "$state/data"
service_pid_file=$state/devservice.pid
port_file=$state/data/port
# The ports of the last service and its Janus: a service started again takes them again, so that the
# programs still open find it where they left it.
kept_ports=$state/ports

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

# Runs take turns on the service's state through this lock. What a run starts must not inherit it: a
# service or a profile's keyring daemon outliving the run that started it would hold it for ever.
exec 9>"$state/lock"
flock 9
if ! ip netns list | awk '{print $1}' | grep -qxF "$namespace"; then
  ip netns add "$namespace"
  ip -n "$namespace" link set lo up
  ip -n "$namespace" link add veth-hvd-a type veth peer name veth-hvd-b
  ip -n "$namespace" addr add "$media_address/24" dev veth-hvd-a
  ip -n "$namespace" addr add 10.213.1.2/24 dev veth-hvd-b
  ip -n "$namespace" link set veth-hvd-a up
  ip -n "$namespace" link set veth-hvd-b up
fi
start_service() {
  rm -f "$port_file"
  ip netns exec "$namespace" setsid "$root/build/tools/devservice/halvoren-devservice" --data "$state/data" \
    --janus "$media_address" "$@" >"$state/devservice.log" 2>&1 </dev/null 9>&- &
  echo $! >"$service_pid_file"
  while [ ! -s "$port_file" ]; do
    running "$service_pid_file" || return 1
    sleep 0.05
  done
}
if ! running "$service_pid_file"; then
  read -r kept_port kept_janus_port 2>/dev/null <"$kept_ports" || true
  if ! { [ -n "${kept_port:-}" ] && start_service --port "$kept_port" --janus-port "${kept_janus_port:-0}"; } \
    && ! start_service; then
    echo "run.sh: the development service did not start; its log:" >&2
    cat "$state/devservice.log" >&2
    exit 1
  fi
  signaling_url=$(cat "$state/data/signaling-url")
  echo "$(cat "$port_file") ${signaling_url##*:}" >"$kept_ports"
  echo "run.sh: development service and Janus started in namespace $namespace (media on $media_address)"
fi
port=$(cat "$port_file")
touch "$state/runs/$$"
# Each run takes the next number, never one that a run still open or one that left has had: counting
# the runs still open would give a newcomer the name of someone already in the room. The service keeps
# the count with its accounts, so a restart of the service, with people still in the room, keeps it too.
guest_number=$("$root/build/tools/devservice/halvoren-devservice" --data "$state/data" --take-guest-number 9>&-)
flock -u 9

# The last run to leave stops the service (which stops its Janus) and removes the namespace.
finish() {
  flock 9
  rm -f "$state/runs/$$"
  for run in "$state"/runs/*; do
    [ -e "$run" ] && ! kill -0 "$(basename "$run")" 2>/dev/null && rm -f "$run"
  done
  if [ -z "$(ls -A "$state/runs")" ]; then
    if running "$service_pid_file"; then
      pid=$(cat "$service_pid_file")
      kill "$pid"
      while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
    fi
    rm -f "$service_pid_file"
    ip netns delete "$namespace" 2>/dev/null || true
    echo "run.sh: development service and Janus stopped"
  fi
}
trap finish EXIT

guest="Guest $guest_number"
# The demo room on the service in use (a link to another host would first ask to switch servers); its
# hash as the development service makes it (DevServiceStore.h).
link="https://127.0.0.1/rooms/${HALVOREN_DEV_ROOM:-de305d54-75b4-431b-adb2-eb6b9e546014}"
echo "run.sh: $guest joins $link (service https://127.0.0.1:$port)"
display_wrapper=()
if [ -z "${DISPLAY:-}" ]; then
  display_wrapper=("$root/tests/support/run-under-xvfb.sh" --openbox)
fi
# The profile: a fresh home with its own D-Bus session and Secret Service, deleted when it ends.
ip netns exec "$namespace" "$root/tools/devservice/guest-profile.sh" "$root/build" "$port" "$state/data/tls/ca.pem" \
  "$guest" "${display_wrapper[@]}" "$root/build/Halvoren" "$link" "${arguments[@]}" 9>&-
