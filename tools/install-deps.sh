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
#   tools/install-deps.sh [KIND] --list   prints the packages of KIND, one a line, and installs
#                                    nothing (tools/buildinfo.sh records their versions)
# The cross compilers and the other architectures' libraries are those of the targets in
# tools/targets: the compiler of each target that the release makes something of, with the C and
# C++ libraries of each other architecture it makes a Debian package for (multiarch); for CI, the
# compiler of each target the suite is run for, too.
set -eu
targets="$(dirname "$0")/targets"
# column N ROLE...: column N of every target that has one of ROLE..., in the table's order, once
# each.
column() {
  n=$1
  shift
  sed 's/#.*//' "$targets" | awk -v n="$n" -v roles=" $* " '
    { for (i = 10; i <= NF; i++) if (index(roles, " " $i " ") && !seen[$n]++) { print $n; break } }'
}
native=$(dpkg --print-architecture)
foreign_arches=
for arch in $(column 3 deb); do
  [ "$arch" = "$native" ] || foreign_arches="$foreign_arches $arch"
done
program="g++ cmake ninja-build"
tests="libgtest-dev cmark-gfm"
package="dpkg-dev file"
release=
for compiler in $(column 5 archive deb zip); do
  case " $program " in *" $compiler "*) ;; *) release="$release $compiler" ;; esac
done
release="$release groff dpkg-dev git file"
libraries=
for arch in $foreign_arches; do libraries="$libraries libc6:$arch libstdc++6:$arch libgcc-s1:$arch"; done
ci="hyperfine dos2unix time python3 clang libclang-rt-14-dev clang-format clang-tidy cppcheck valgrind
  lintian man-db qemu-user g++-12-multilib wine64 googletest devscripts locales"
for compiler in $(column 5 suite); do
  case " $program $release " in *" $compiler "*) ;; *) ci="$ci $compiler" ;; esac
done
usage() {
  echo "usage: tools/install-deps.sh [--tests | --package | --release | --ci] [--list]" >&2
  exit 2
}
packages=$program
multiarch=false
case "${1:-}" in
  --tests) packages="$program $tests" ;;
  --package) packages="$program $package" ;;
  --release) packages="$program $release $libraries" multiarch=true ;;
  --ci) packages="$program $tests $release $ci $libraries" multiarch=true ;;
  --list | "") ;;
  *) usage ;;
esac
[ "${1:-}" != --list ] || set -- "" --list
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
# The other architectures' libraries come through multiarch.
if $multiarch; then
  for arch in $foreign_arches; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || $as_root dpkg --add-architecture "$arch"
  done
fi
$as_root apt-get update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
