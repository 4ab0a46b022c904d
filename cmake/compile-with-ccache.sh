#!/bin/sh
# The compiler launcher: compile-with-ccache.sh <compiler> <arguments...>
#
# ccache hashes a precompiled header into every compile that includes it. The header's file holds
# the paths of the folder it was made in, so a clone in another folder (CI's, a second work tree)
# would miss the cache for every such compile. Beside each precompiled header this writes the
# checksum ccache reads instead (<name>.gch.sum): the header's preprocessed text with its macro
# definitions and the options it was made with, both without the source folder's path.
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
root=${CCACHE_BASEDIR:-/nonexistent}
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
{
  printf '%s\n' "$@" | sed "s|$root||g"
  "$@" -E -P -dD -o - | sed "s|$root||g"
} | sha256sum > "$output.sum.tmp" && mv "$output.sum.tmp" "$output.sum"
