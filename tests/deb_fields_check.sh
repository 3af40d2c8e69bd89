#!/usr/bin/env bash
# Checks the fields of a built Debian package that Debian's own build would give it: Multi-Arch
# foreign, and dependencies computed for the shared C and C++ libraries; and that the program
# links them shared.
#   tests/deb_fields_check.sh PACKAGE.deb
set -euo pipefail
deb=$1
. "$(dirname "$0")/../tools/lib.sh"
fail_name="package fields: $deb"
[ "$(dpkg-deb -f "$deb" Multi-Arch)" = foreign ] || fail "Multi-Arch is not foreign"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libgcc-s1 libstdc++6; do
  [[ ",$depends" == *", $library ("* || ",$depends" == *",$library ("* ]] || fail "Depends ($depends) lacks $library"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
needed=$(readelf -d "$work/usr/bin/pelkavorsin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
for library in libc.so.6 libgcc_s.so.1 libstdc++.so.6; do
  [[ " $needed" == *" $library "* ]] || fail "the program does not link $library shared (it needs: $needed)"
done
