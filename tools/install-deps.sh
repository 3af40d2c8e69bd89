#!/bin/sh
# Installs with apt-get what a kind of build of pelkavorsin needs and this machine lacks; the one
# list of it. Runs apt-get as root, or through sudo. For Debian 12 (bookworm) and later and Ubuntu
# 24.04 and later, whose packages have these names; installs nothing when all is there.
#   tools/install-deps.sh            the program: g++, CMake and Ninja
#   tools/install-deps.sh --tests    and the test suite: GoogleTest, cmark-gfm (the README check)
#   tools/install-deps.sh --package  what tools/build_deb.sh needs for this machine's package:
#                                    dpkg-dev, and file (CPack's dependency step)
#   tools/install-deps.sh --release  what tools/release.sh needs: the aarch64 and MinGW-w64 cross
#                                    compilers, groff, dpkg-dev and git, and the arm64
#                                    architecture with its C and C++ libraries (for the arm64
#                                    package's dependencies)
#   tools/install-deps.sh --ci       everything .ci/run needs: all the above, and the checks'
#                                    tools (clang, the linters, valgrind, lintian, qemu-user,
#                                    Wine, the s390x and 32-bit compilers, the benchmark's peers)
#   tools/install-deps.sh KIND --list   prints the packages of KIND, one a line, and installs
#                                    nothing (tools/buildinfo.sh records their versions)
set -eu
program="g++ cmake ninja-build"
tests="libgtest-dev cmark-gfm"
package="dpkg-dev file"
release="g++-aarch64-linux-gnu g++-mingw-w64-x86-64-win32 groff dpkg-dev git file"
arm64_libraries="libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64"
ci="hyperfine dos2unix time python3 clang libclang-rt-14-dev clang-format clang-tidy cppcheck valgrind
  lintian man-db qemu-user g++-12-multilib wine64 googletest g++-s390x-linux-gnu devscripts locales"
usage() {
  echo "usage: tools/install-deps.sh [--tests | --package | --release | --ci] [--list]" >&2
  exit 2
}
packages=$program
arm64=false
case "${1:-}" in
  --tests) packages="$program $tests" ;;
  --package) packages="$program $package" ;;
  --release) packages="$program $release $arm64_libraries" arm64=true ;;
  --ci) packages="$program $tests $release $ci $arm64_libraries" arm64=true ;;
  "") ;;
  *) usage ;;
esac
case "${2:-}" in
  --list) printf '%s\n' $packages; exit 0 ;;
  "") ;;
  *) usage ;;
esac
missing=
for pkg in $packages; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep "ok installed" >/dev/null || missing="$missing $pkg"
done
[ -n "$missing" ] || exit 0
if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null; then
  as_root=sudo
else
  echo "tools/install-deps.sh: installing$missing needs root, and there is no sudo" >&2
  exit 1
fi
echo "tools/install-deps.sh: installing$missing" >&2
# The arm64 libraries come through multiarch.
if $arm64 && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $as_root dpkg --add-architecture arm64
fi
$as_root apt-get update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
