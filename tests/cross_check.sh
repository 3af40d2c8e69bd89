#!/usr/bin/env bash
# Builds the whole test suite for each target of the role "suite" in tools/targets (arm64, and
# big-endian s390x) with Debian's cross compilers and runs it under qemu-user, through CTest's
# cross-compiling emulator (cmake/*-linux-gnu.cmake); then builds the Debian package of each other
# architecture that the release makes one for (arm64) as Debian builds one (tools/build_deb.sh) and
# checks it with check_deb (tools/lib.sh), its program run on the example under qemu. Prints what
# each architecture cost.
# Needs g++-aarch64-linux-gnu, g++-s390x-linux-gnu, qemu-user, googletest, dpkg-dev, lintian,
# devscripts and, for the package's computed dependencies, the target's libraries (multiarch:
# libc6:arm64, libstdc++6:arm64, libgcc-s1:arm64).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name="cross check"

for target in $(targets suite); do
  use_target "$target"
  name=$target_arch
  build=build-$name
  echo "== $name: the suite under ${target_runner[0]}"
  start=$SECONDS
  # The program linked as the release links it, a static PIE.
  cmake -S . -B "$build" -G Ninja "${target_cmake[@]}" -DPELKAVORSIN_WERROR=ON -DPELKAVORSIN_STATIC=ON >/dev/null
  cmake --build "$build" >/dev/null
  built=$SECONDS
  # Both cores: the 4 GiB copy alone takes some two minutes under qemu-s390x.
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
  echo "$name: built in $((built - start)) s, tested in $((SECONDS - built)) s"
done

for target in $(targets deb); do
  use_target "$target"
  arch=$target_arch
  [ "$arch" != "$(dpkg --print-architecture)" ] || continue  # package_check.sh's
  echo "== the $arch package"
  deb=$(tools/build_deb.sh "build-package-$arch" "$arch")
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/pelkavorsin | file - | grep "$target_file" >/dev/null ||
    fail "usr/bin/pelkavorsin of $deb is no $target_file program"
  check_deb "$deb" "$arch" "${target_runner[@]}"
  echo "the $arch package: $deb"
done
echo "cross check clean"
