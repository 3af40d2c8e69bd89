#!/usr/bin/env bash
# Builds the whole test suite for arm64 and for big-endian s390x with Debian's cross compilers
# and runs it under qemu-user, through CTest's cross-compiling emulator (cmake/*-linux-gnu.cmake);
# then builds the arm64 Debian package as Debian builds one (tools/build_deb.sh), checks its fields,
# its hardening and lintian's view of it, unpacks it and runs its aarch64 program on the example
# under qemu. Prints what each architecture cost.
# Needs g++-aarch64-linux-gnu, g++-s390x-linux-gnu, qemu-user, googletest, dpkg-dev, lintian,
# devscripts and, for the package's computed dependencies, the target's libraries (multiarch:
# libc6:arm64, libstdc++6:arm64, libgcc-s1:arm64).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "cross check: $*" >&2; exit 1; }

for target in aarch64:arm64 s390x:s390x; do
  cpu=${target%%:*} name=${target##*:}
  build=build-$name
  echo "== $name: the suite under qemu-$cpu"
  start=$SECONDS
  # The program linked as the release links it, a static PIE.
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$cpu-linux-gnu.cmake" -DPELKAVORSIN_WERROR=ON \
    -DPELKAVORSIN_STATIC=ON >/dev/null
  cmake --build "$build" >/dev/null
  built=$SECONDS
  ctest --test-dir "$build" --output-on-failure
  echo "$name: built in $((built - start)) s, tested in $((SECONDS - built)) s"
done

echo "== the arm64 package"
deb=$(tools/build_deb.sh build-package-arm64 arm64)
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "$deb is not for arm64"
tests/deb_fields_check.sh "$deb"
lintian --pedantic --display-info --fail-on error,warning "$deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/bin/pelkavorsin" | grep -q "ARM aarch64" || fail "usr/bin/pelkavorsin is no aarch64 program"
tests/hardening_check.sh "$work/root/usr/bin/pelkavorsin"
(cd "$work" && qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib root/usr/bin/pelkavorsin "$OLDPWD/examples/sample.txt" auszug.txt 3 5 \
  >/dev/null) || fail "the packaged program failed on the example"
sed -n '3,5p' examples/sample.txt | cmp -s - "$work/auszug.txt" || fail "the packaged program wrote other bytes"
echo "cross check clean: $deb"
