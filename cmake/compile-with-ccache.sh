#!/bin/sh
# The compiler launcher: compile-with-ccache.sh <compiler> <arguments...>
#
# ccache hashes a precompiled header into every compile that includes it. The header's file holds
# the paths of the folder it was made in, so a clone in another folder (CI's, a second work tree)
# would miss the cache for every such compile. Beside each precompiled header this writes the
# checksum ccache reads instead (<name>.gch.sum): the header's preprocessed text with its macro
# definitions and the options it was made with, both without the source folder's path.

# Paths under the clone are hashed relative to it. CMake calls this script by its full path, so the
# clone is that path without its last two parts (no process started for every compile).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-${0%/cmake/*}}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=1
# Objects with line tables would otherwise be hashed with the build folder, and miss in every other.
export CCACHE_NOHASHDIR=1

case " $* " in
  *" -x c++-header "*|*" -x c-header "*) ;;
  *) exec ccache "$@" ;;
esac

ccache "$@" || exit $?

# The same command, preprocessing only: without its output, dependency and compile options.
output=
root=$CCACHE_BASEDIR
first=1
for arg in "$@"; do
  if [ -n "$first" ]; then set --; first=; fi
  case "$skip" in
    o) output=$arg; skip=; continue ;;
    drop) skip=; continue ;;
  esac
  case "$arg" in
    -o) skip=o ;;
    -MT|-MF) skip=drop ;;
    -MD|-c) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
[ -n "$output" ] || exit 0
# Without the text (a compiler that cannot preprocess this command) ccache hashes the header itself.
sum="$output.sum"
rm -f "$sum"
if "$@" -E -P -dD -o "$sum.i" 2>/dev/null; then
  { printf '%s\n' "$@"; cat "$sum.i"; } | sed "s|$root||g" | sha256sum > "$sum.tmp" && mv "$sum.tmp" "$sum"
fi
rm -f "$sum.i"
