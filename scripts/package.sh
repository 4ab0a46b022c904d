#!/usr/bin/env bash
# package.sh [--version VERSION] [--output FOLDER] [--build DIR]: builds the Debian package of Halvoren
# with CPack from the build tree (build/ unless given; built first, by scripts/build.sh when it has
# never been configured) and signs it for the update feed: FOLDER (the build's packages/ unless given)
# then holds Halvoren-VERSION.deb and its detached signature Halvoren-VERSION.deb.sig. VERSION is the
# build's own (HALVOREN_APP_FULL_VERSION) unless given: one built tree makes the packages of an update.
# The signing key is the private half of the public key the build names: HALVOREN_UPDATE_SIGNING_KEY
# (a PEM file), else the development key the build made when it was given none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
version=
output=
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
output=${output:-$build/packages}

if [ ! -f "$build/build.ninja" ]; then
  "$root/scripts/install-deps.sh"
  HALVOREN_TARGET="Halvoren halvoren_package_files" "$root/scripts/build.sh" "$build"
else
  # A configured tree is only brought up to date: configuring it again here could change its options.
  cmake --build "$build" -j "${HALVOREN_JOBS:-$(nproc)}" --target Halvoren halvoren_package_files
fi

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=${version:-$(cached HALVOREN_APP_FULL_VERSION)}
# As the update feed takes versions: numbers, then a pre-release suffix.
if ! [[ "$version" =~ ^[0-9]+(\.[0-9]+)*(-[A-Za-z0-9][A-Za-z0-9.]*)?$ ]]; then
  echo "package.sh: not a version: $version" >&2
  exit 2
fi
public_key=$(cached HALVOREN_UPDATE_PUBLIC_KEY)
signing_key=${HALVOREN_UPDATE_SIGNING_KEY:-}
if [ -z "$public_key" ]; then
  public_key=$build/update-signing/public.pem
  signing_key=${signing_key:-$build/update-signing/private.pem}
fi
if [ -z "$signing_key" ] || [ ! -r "$signing_key" ]; then
  echo "package.sh: the build names $public_key; HALVOREN_UPDATE_SIGNING_KEY must name its private key" >&2
  exit 2
fi
if [ "$(openssl pkey -in "$signing_key" -pubout)" != "$(openssl pkey -pubin -in "$public_key")" ]; then
  echo "package.sh: $signing_key is not the private key of $public_key, which the build names" >&2
  exit 2
fi

mkdir -p "$output"
name=Halvoren-$version
work=$(mktemp -d "$output/.cpack-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Debian's order puts a pre-release before its release only with a tilde.
HALVOREN_PACKAGE_VERSION=$version cpack --config "$build/CPackConfig.cmake" -B "$work" \
  -D CPACK_PACKAGE_VERSION="${version/-/\~}" -D CPACK_PACKAGE_FILE_NAME="$name" >"$work/cpack.log" || {
  cat "$work/cpack.log" >&2
  exit 1
}
mv "$work/$name.deb" "$output/$name.deb"
openssl dgst -sha256 -sign "$signing_key" -out "$output/$name.deb.sig" "$output/$name.deb"
openssl dgst -sha256 -verify "$public_key" -signature "$output/$name.deb.sig" "$output/$name.deb" >/dev/null
echo "$output/$name.deb"
