#!/usr/bin/env bash
# register-links.sh [PROGRAM]: makes PROGRAM (the build's Halvoren unless given) this user's handler of
# halvoren: links: Halvoren_Studio/halvoren.desktop, pointed at the program, goes into the user's
# applications folder (XDG_DATA_HOME) and xdg-mime names it the scheme's default. xdg-open then starts
# the program with the link, and a program already running takes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/Halvoren}")
# xdg-open reads the program from the entry's Exec line up to the first blank, quotes or not.
case "$program" in *" "*) echo "register-links.sh: a program path with blanks cannot be registered: $program" >&2; exit 1 ;; esac
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
sed "s|^Exec=Halvoren |Exec=$program |" "$root/Halvoren_Studio/halvoren.desktop" >"$applications/halvoren.desktop"
xdg-mime default halvoren.desktop x-scheme-handler/halvoren
