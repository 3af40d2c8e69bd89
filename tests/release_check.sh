#!/usr/bin/env bash
# Makes the release twice with tools/release.sh, in two fresh clones at different paths a few
# seconds apart, and checks that every file comes out byte for byte the same (a time stamp or a
# build path that leaks into a file shows here). Then checks the files of one release: exactly the
# expected ones, SHA256SUMS, each Linux archive (one folder; a program with no dynamic section,
# run on the example, the aarch64 one under qemu; the manual page, README and licence), and the
# .exe's version resource and manifest version. Run from a git checkout: it clones what is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "release check: $*" >&2; exit 1; }
version=$(sed -n 's/^project(pelkavorsin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git clone --quiet . "$work/a/pelkavorsin"
git clone --quiet . "$work/b/elsewhere/pelkavorsin-copy"
(cd "$work/a/pelkavorsin" && tools/release.sh "$work/out-a")
sleep 3
(cd "$work/b/elsewhere/pelkavorsin-copy" && tools/release.sh "$work/out-b" >/dev/null)

expected=$(printf '%s\n' SHA256SUMS "pelkavorsin-$version-aarch64-linux.tar.gz" \
  "pelkavorsin-$version-win64.zip" "pelkavorsin-$version-x86_64-linux.tar.gz" \
  "pelkavorsin_${version}_amd64.deb" "pelkavorsin_${version}_arm64.deb" | LC_ALL=C sort)
for side in a b; do
  [ "$(cd "$work/out-$side" && ls | LC_ALL=C sort)" = "$expected" ] ||
    fail "release $side holds $(ls "$work/out-$side" | tr '\n' ' '), not the expected files"
done
for f in $expected; do
  cmp -s "$work/out-a/$f" "$work/out-b/$f" || fail "$f differs between two builds of the same sources"
done
echo "release reproducible: the same bytes from two clones"
(cd "$work/out-a" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

licence="Permission is hereby granted, free of charge"
sed -n '3,5p' examples/sample.txt >"$work/expected.txt"
for target in x86_64:x86-64 aarch64:aarch64; do
  cpu=${target%%:*} machine=${target##*:}
  name=pelkavorsin-$version-$cpu-linux
  listing=$(tar -tzf "$work/out-a/$name.tar.gz" | LC_ALL=C sort | tr '\n' ' ')
  [ "$listing" = "$name/ $name/LICENSE $name/README.md $name/pelkavorsin $name/pelkavorsin.1 " ] ||
    fail "$name.tar.gz holds $listing"
  mkdir -p "$work/unpacked"
  tar -C "$work/unpacked" -xzf "$work/out-a/$name.tar.gz"
  program=$work/unpacked/$name/pelkavorsin
  readelf -d "$program" | grep "no dynamic section" >/dev/null || fail "$name/pelkavorsin is linked dynamically"
  file "$program" | grep "$machine" >/dev/null || fail "$name/pelkavorsin is no $machine program"
  grep "$licence" "$work/unpacked/$name/LICENSE" >/dev/null || fail "$name holds no licence"
  runner=()
  [ "$cpu" = x86_64 ] || runner=("qemu-$cpu")
  (cd "$work" && "${runner[@]}" "$program" "$OLDPWD/examples/sample.txt" "auszug-$cpu.txt" 3 5 >/dev/null) ||
    fail "$name/pelkavorsin failed on the example"
  cmp "$work/auszug-$cpu.txt" "$work/expected.txt" || fail "$name/pelkavorsin wrote other bytes"
done

# The .exe's version resource, read back from the program, and its manifest's version.
mkdir -p "$work/zip"
python3 -m zipfile -e "$work/out-a/pelkavorsin-$version-win64.zip" "$work/zip"
exe=$work/zip/pelkavorsin-$version-win64/pelkavorsin.exe
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
numbers="$(printf '%s' "$version" | sed 's/\./, /g'), 0"
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" "VALUE \"FileVersion\", \"$version\"" \
  "VALUE \"ProductVersion\", \"$version\"" "VALUE \"ProductName\", \"pelkavorsin\"" \
  "VALUE \"OriginalFilename\", \"pelkavorsin.exe\"" "VALUE \"FileDescription\"" "VALUE \"LegalCopyright\""; do
  grep -F "$line" >/dev/null <<<"$resources" || fail "the .exe's resources lack $line"
done
grep -a -F "name=\"pelkavorsin\" version=\"$version.0\"" "$exe" >/dev/null || fail "the manifest is not of version $version"
echo "release check clean"
