#!/usr/bin/env bash
# Installs what the project needs, builds it and starts it with its local defaults.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/tools/halvoren-info/halvoren-info" "$@"
