#!/usr/bin/env bash
# Builds the whole test suite for arm64 and for big-endian s390x with Debian's cross compilers
# and runs it under qemu-user, through CTest's cross-compiling emulator (cmake/*-linux-gnu.cmake);
# then builds the arm64 Debian package as Debian builds one (tools/build_deb.sh) and checks it
# with check_deb (tools/lib.sh), its aarch64 program run on the example under qemu. Prints what
# each architecture cost.
# Needs g++-aarch64-linux-gnu, g++-s390x-linux-gnu, qemu-user, googletest, dpkg-dev, lintian,
# devscripts and, for the package's computed dependencies, the target's libraries (multiarch:
# libc6:arm64, libstdc++6:arm64, libgcc-s1:arm64).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name="cross check"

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
  # Both cores: the 4 GiB copy alone takes some two minutes under qemu-s390x.
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
  echo "$name: built in $((built - start)) s, tested in $((SECONDS - built)) s"
done

echo "== the arm64 package"
deb=$(tools/build_deb.sh build-package-arm64 arm64)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/pelkavorsin | file - | grep "ARM aarch64" >/dev/null ||
  fail "usr/bin/pelkavorsin of $deb is no aarch64 program"
check_deb "$deb" arm64 qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib
echo "cross check clean: $deb"
