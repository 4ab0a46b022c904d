#!/usr/bin/env bash
# keyring-session.sh command...: runs the command in a private D-Bus session whose Secret Service is
# a gnome-keyring daemon with a fresh login keyring in a temporary home. Nothing touches the
# user's own session or keyrings.
set -euo pipefail
if [ -z "${HALVOREN_KEYRING_SESSION:-}" ]; then
  export HALVOREN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/halvoren-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The test keyring's password only unlocks this throw-away keyring.
printf 'halvoren-test-keyring' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
gnome-keyring-daemon --start --components=secrets >/dev/null
"$@"
