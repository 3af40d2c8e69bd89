#!/usr/bin/env bash
# Builds the Debian package the way Debian builds one: compiled and linked with the flags that
# dpkg-buildflags gives for the target architecture, with CMAKE_BUILD_TYPE=None (so that nothing
# is added after them), and every library linked shared, its dependency computed by
# dpkg-shlibdeps. Prints the path of the package.
#   tools/build_deb.sh BUILD_DIR [ARCH]     ARCH: amd64 (default: this machine's) or arm64
# A cross build needs the target's libraries for dpkg-shlibdeps (multiarch: libc6:arm64,
# libstdc++6:arm64, libgcc-s1:arm64).
set -euo pipefail
cd "$(dirname "$0")/.."
(($# >= 1)) || { echo "usage: tools/build_deb.sh BUILD_DIR [ARCH]" >&2; exit 2; }
build=$1
arch=${2:-$(dpkg --print-architecture)}
toolchain=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  case $arch in
    arm64) toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake) ;;
    *) echo "build_deb: no cross toolchain for $arch" >&2; exit 2 ;;
  esac
fi
# dpkg-buildflags is asked here, at the top of the sources, so that its -ffile-prefix-map takes
# this folder out of the program. CMake reads no CPPFLAGS: they go with the CXXFLAGS.
flags() { DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DPELKAVORSIN_STATIC=OFF -DPELKAVORSIN_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(pelkavorsin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/pelkavorsin_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "build_deb: cpack made no $deb" >&2; exit 1; }
echo "$deb"
