#!/usr/bin/env bash
# Builds the Debian package the way Debian builds one: compiled and linked with the flags that
# dpkg-buildflags gives for the target architecture, with CMAKE_BUILD_TYPE=None (so that nothing
# is added after them), and every library linked shared, its dependency computed by
# dpkg-shlibdeps. Prints the full path of the package. Reproducible as tools/release.sh is: its
# files are dated SOURCE_DATE_EPOCH (doc/changelog's last entry unless the caller sets it), and the
# umask, time zone and locale are fixed (reproducible, in tools/lib.sh).
#   tools/build_deb.sh BUILD_DIR [ARCH]     ARCH: this machine's (the default), or the Debian
#                                           architecture of a target in tools/targets (arm64)
# BUILD_DIR is taken from where the script is called. A cross build needs the target's libraries
# for dpkg-shlibdeps (multiarch: libc6:arm64, libstdc++6:arm64, libgcc-s1:arm64).
set -euo pipefail
(($# >= 1)) || { echo "usage: tools/build_deb.sh BUILD_DIR [ARCH]" >&2; exit 2; }
build=$(realpath -m -- "$1")
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name=build_deb
reproducible
arch=${2:-$(dpkg --print-architecture)}
# This machine's own package is built with its own compiler, whatever the table says of it.
toolchain=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  target=$(target_of_arch "$arch")
  use_target "$target"
  toolchain=("${target_cmake[@]}")
fi
# dpkg-buildflags is asked here, at the top of the sources; where its own -ffile-prefix-map is
# left out (a path with a blank), the one of CMakeLists.txt takes this folder out of the program.
# CMake reads no CPPFLAGS: they go with the CXXFLAGS.
flags() { DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DPELKAVORSIN_STATIC=OFF -DPELKAVORSIN_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
deb="$build/$(release_deb "$arch")"
[ -f "$deb" ] || fail "cpack made no $deb"
echo "$deb"
