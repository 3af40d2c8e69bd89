#!/usr/bin/env bash
# Makes every release file in OUTDIR: the fully static Linux programs for x86-64 and aarch64 in
# one archive each, the Windows zip, the amd64 and arm64 Debian packages (tools/build_deb.sh),
# and SHA256SUMS over them. Reproducible: every time stamp is SOURCE_DATE_EPOCH, taken from the
# last commit when it is not set (or, outside git, from the date of the changelog's last entry),
# and no build path reaches a file, so the same sources give the same bytes.
#   tools/release.sh OUTDIR
# Needs what the builds need: g++, g++-aarch64-linux-gnu, g++-mingw-w64-x86-64-win32, groff,
# dpkg-dev and the target's libraries for the arm64 package (see tools/build_deb.sh).
set -euo pipefail
(($# == 1)) || { echo "usage: tools/release.sh OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")
cd "$(dirname "$0")/.."
src=$(pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l doc/changelog -S Timestamp)
  fi
fi
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(pelkavorsin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=build-release
rm -rf "$build"
mkdir -p "$build"
echo "release $version, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, into $out"

# One archive per Linux target: a folder with the static program, the manual page, the README and
# the licence; entries sorted, owned by root, dated SOURCE_DATE_EPOCH.
for target in x86_64 aarch64; do
  tree=$build/$target
  toolchain=()
  [ "$target" = x86_64 ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/$target-linux-gnu.cmake)
  cmake -S . -B "$tree" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DPELKAVORSIN_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$src=." >/dev/null
  cmake --build "$tree" --target pelkavorsin >/dev/null
  name=pelkavorsin-$version-$target-linux
  mkdir -p "$build/$name"
  strip=strip
  [ "$target" = x86_64 ] || strip=$target-linux-gnu-strip
  "$strip" -o "$build/$name/pelkavorsin" "$tree/pelkavorsin"
  cp doc/pelkavorsin.1 README.md LICENSE "$build/$name/"
  chmod 755 "$build/$name/pelkavorsin"
  chmod 644 "$build/$name/pelkavorsin.1" "$build/$name/README.md" "$build/$name/LICENSE"
  tar -C "$build" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
done

# The Windows zip; the linker dates the .exe's header SOURCE_DATE_EPOCH.
cmake -S . -B "$build/win64" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$src=." >/dev/null
cmake --build "$build/win64" >/dev/null
(cd "$build/win64" && cpack -G ZIP >/dev/null)
cp "$build/win64/pelkavorsin-$version-win64.zip" "$out/"

for arch in amd64 arm64; do
  cp "$(tools/build_deb.sh "$build/deb-$arch" "$arch")" "$out/"
done

(cd "$out" && sha256sum -- pelkavorsin-"$version"-*.tar.gz pelkavorsin-"$version"-win64.zip \
  pelkavorsin_"$version"_*.deb >SHA256SUMS)
cat "$out/SHA256SUMS"
