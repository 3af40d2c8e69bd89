#!/usr/bin/env bash
# Builds the program as packagers and other systems do, each in a tree of its own under
# build-flags/: with Debian's own build flags, with _FORTIFY_SOURCE=3 in CXXFLAGS (several
# distributions' default) and the default linking (shared), and for 32-bit x86 twice, as static
# PIEs, with -m32 in CXXFLAGS and in CXX (as an i386 chroot on an x86-64 machine is). Every build
# runs the bundled example and must give its bytes; the 32-bit ones under qemu-i386, since this
# machine's kernel may not run 32-bit programs. The 32-bit builds compile the portable set alone,
# and their pelkavorsin_with_kernels refuses the AVX2 set and runs the example in the portable
# set's word chunks.
# Needs dpkg-dev, g++-12-multilib and qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name="build flags check"
root=build-flags

# Builds the program in $root/$1 with CXXFLAGS=$2, LDFLAGS=$3 and the further cmake options, and
# the compiler in $CXX if that is set. The builds with given flags treat warnings as errors: a
# hardening definition of the project's that clashed with the given one would fail them.
build() {
  local name=$1 cxxflags=$2 ldflags=$3
  shift 3
  echo "== $name: CXX='${CXX:-}' CXXFLAGS='$cxxflags' LDFLAGS='$ldflags'"
  rm -rf "${root:?}/$name"
  CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake -S . -B "$root/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELKAVORSIN_TESTS=OFF -DPELKAVORSIN_BENCH=ON "$@" >/dev/null
  cmake --build "$root/$name" --target pelkavorsin pelkavorsin_with_kernels >/dev/null || fail "$name does not build"
}

# Runs the example with the program of $root/$1, started by the further words (an emulator) if
# any (smoke_run, tools/lib.sh).
runs_example() {
  local name=$1
  shift
  smoke_run "$@" -- "$root/$name/pelkavorsin"
}

build debian "$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "$(dpkg-buildflags --get LDFLAGS)" -DPELKAVORSIN_STATIC=OFF -DPELKAVORSIN_WERROR=ON
runs_example debian

# Linked as a distribution's plain build links it, by default: every library shared.
build fortify3 "-O2 -Wp,-D_FORTIFY_SOURCE=3" "" -DPELKAVORSIN_WERROR=ON
readelf -d "$root/fortify3/pelkavorsin" | grep "NEEDED.*libstdc++" >/dev/null || fail "the default build is not linked shared"
runs_example fortify3

# Large-file support must hold on 32-bit systems too; the program refuses to compile without it.
# The scanning kernels follow what the compiler targets, however the flag reaches it.
# Debian's g++-multilib, which links asm/ to where "g++ -m32" looks for it, conflicts with the
# cross compilers that CI also installs; without it the 32-bit builds find the kernel's headers
# for both word sizes through a folder of their own.
asm=""
if [ ! -e /usr/include/asm ]; then
  mkdir -p "$root/m32-include"
  ln -sfn "/usr/include/$(gcc -print-multiarch)/asm" "$root/m32-include/asm"
  asm="-isystem $PWD/$root/m32-include"
fi
# Static PIEs, as the release's programs are: qemu-i386 runs them without the 32-bit libraries.
build m32 "-m32 $asm" "-m32" -DPELKAVORSIN_STATIC=ON -DPELKAVORSIN_WERROR=ON
CXX="g++ -m32" build cxx-m32 "$asm" "" -DPELKAVORSIN_STATIC=ON -DPELKAVORSIN_WERROR=ON
for name in m32 cxx-m32; do
  file "$root/$name/pelkavorsin" | grep -q "ELF 32-bit" || fail "$name did not make a 32-bit program"
  grep -q "scan/compiled_words.cc" "$root/$name/build.ninja" || fail "$name did not list the portable set alone"
  if grep -q "scan/avx2.cc" "$root/$name/build.ninja"; then fail "$name compiled the AVX2 set"; fi
  runs_example "$name" qemu-i386
  status=0
  qemu-i386 "$root/$name/bench/pelkavorsin_with_kernels" avx2 examples/sample.txt /dev/null 1 1 </dev/null \
    >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$name: pelkavorsin_with_kernels avx2 gave status $status, not 2"
  smoke_run qemu-i386 -- "$root/$name/bench/pelkavorsin_with_kernels" portable-words
done
echo "build flags check clean"
