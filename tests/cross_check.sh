#!/usr/bin/env bash
# Builds the whole test suite for arm64 and for big-endian s390x with Debian's cross compilers
# and runs it under qemu-user, through CTest's cross-compiling emulator (cmake/*-linux-gnu.cmake);
# then builds the arm64 Debian package, checks it with lintian, unpacks it and runs its aarch64
# program on the example under qemu. Prints what each architecture cost.
# Needs g++-aarch64-linux-gnu, g++-s390x-linux-gnu, qemu-user, googletest, dpkg-dev, lintian and,
# for the package's computed dependencies, the target's C library (multiarch: libc6:arm64).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "cross check: $*" >&2; exit 1; }

for target in aarch64:arm64 s390x:s390x; do
  cpu=${target%%:*} name=${target##*:}
  build=build-$name
  echo "== $name: the suite under qemu-$cpu"
  start=$SECONDS
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$cpu-linux-gnu.cmake" -DPELKAVORSIN_WERROR=ON >/dev/null
  cmake --build "$build" >/dev/null
  built=$SECONDS
  ctest --test-dir "$build" --output-on-failure
  echo "$name: built in $((built - start)) s, tested in $((SECONDS - built)) s"
done

echo "== the arm64 package"
build=build-package-arm64
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPELKAVORSIN_STATIC=OFF -DPELKAVORSIN_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(pelkavorsin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/pelkavorsin_${version}_arm64.deb"
[ -f "$deb" ] || fail "cpack made no $deb"
dpkg-deb -f "$deb" Architecture | grep -qx arm64 || fail "$deb is not for arm64"
dpkg-deb -f "$deb" Depends | grep -q "libc6" || fail "$deb does not depend on libc6"
lintian --fail-on error --info "$deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/bin/pelkavorsin" | grep -q "ARM aarch64" || fail "usr/bin/pelkavorsin is no aarch64 program"
(cd "$work" && qemu-aarch64 -L /usr/aarch64-linux-gnu root/usr/bin/pelkavorsin "$OLDPWD/examples/sample.txt" auszug.txt 3 5 \
  >/dev/null) || fail "the packaged program failed on the example"
sed -n '3,5p' examples/sample.txt | cmp -s - "$work/auszug.txt" || fail "the packaged program wrote other bytes"
echo "cross check clean: $deb"
