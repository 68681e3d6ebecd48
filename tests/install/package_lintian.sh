#!/bin/sh
# Builds the Debian package into a fresh folder and lets lintian judge it: any error or
# warning fails. Usage: package_lintian.sh BUILD_DIR
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
set -- "$out"/*.deb
[ -f "$1" ] || { echo "FAIL: cpack made no package" >&2; cat "$out/cpack.log" >&2; exit 1; }
lintian --fail-on error,warning --display-info "$1"
