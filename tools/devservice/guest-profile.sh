#!/usr/bin/env bash
# guest-profile.sh BUILD PORT CA NAME command...: runs the command (Halvoren and what wraps it) in a
# profile of its own, signed in as a new guest of the development service on 127.0.0.1:PORT, whose
# certificate authority is the file CA. The profile is a fresh home with a private D-Bus session and
# Secret Service (the tests' keyring session), deleted when the command ends. It sees the synthetic
# camera, chosen and turned on, and a room link opened in it enters the room without the lobby's JOIN.
# The run command starts every Halvoren through this, and so does the two-instance test.
# HALVOREN_GUEST_SPEAKER, when set, is the profile's chosen speaker by name ("None" for none).
set -euo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
# GStreamer's plugin registry describes the installed plugins, not the profile: in a fresh home every
# run would scan all plugins again on its first media call (seconds, in the middle of the join), so the
# profiles use the caller's registry.
export GST_REGISTRY=${GST_REGISTRY:-${XDG_CACHE_HOME:-$HOME/.cache}/gstreamer-1.0/registry.$(uname -m).bin}
exec "$source_root/tests/support/keyring-session.sh" bash -c '
  set -euo pipefail
  "$1/tools/devservice/halvoren-dev-guest" --port "$2" --ca "$3" --name "$4" --synthetic-camera --enter-room \
    ${HALVOREN_GUEST_SPEAKER:+--speaker "$HALVOREN_GUEST_SPEAKER"} >/dev/null
  shift 4
  exec "$@"' guest-profile "$@"
