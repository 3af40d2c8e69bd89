#!/usr/bin/env bash
# Makes the release three times with tools/release.sh and checks that every file comes out byte
# for byte the same, varying what the reproducible-builds checks vary: a fresh clone; a second
# clone whose path holds a blank, a few seconds later, under umask 002, TZ=Asia/Tokyo and LC_ALL=C;
# and the source archive of the first, unpacked with no git, made into build-release/out inside
# it (all but the source archive and SHA256SUMS, which need git). A time stamp, a mode or a build
# path that leaks into a file shows here. Checks that a tree with uncommitted changes is refused.
# Then checks the files of one release: exactly the expected ones, SHA256SUMS, each Linux archive
# (one folder; a static PIE hardened like the package's program, checked with readelf and
# objdump, run on the example, the aarch64 one under qemu; the manual page, the users' README,
# whose links all resolve inside the archive, the changelog and the licence), the line
# "pelkavorsin <version>" in every program, and the zip's texts, the .exe's version resource and
# its manifest version.
# Run from a git checkout: it clones what is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name="release check"
version=$pelkavorsin_version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git clone --quiet . "$work/a/pelkavorsin"
git clone --quiet . "$work/b/with blank/pelkavorsin-copy"
(cd "$work/a/pelkavorsin" && umask 022 && tools/release.sh "$work/out-a")
sleep 3
(cd "$work/b/with blank/pelkavorsin-copy" && umask 002 && TZ=Asia/Tokyo LC_ALL=C tools/release.sh "$work/out-b" >/dev/null)
mkdir "$work/c"
tar -C "$work/c" -xzf "$work/out-a/pelkavorsin-$version.tar.gz"
(cd "$work/c/pelkavorsin-$version" && tools/release.sh build-release/out >/dev/null)
out_c=$work/c/pelkavorsin-$version/build-release/out

programs=$(printf '%s\n' "pelkavorsin-$version-aarch64-linux.tar.gz" "pelkavorsin-$version-win64.zip" \
  "pelkavorsin-$version-x86_64-linux.tar.gz" "pelkavorsin_${version}_amd64.deb" "pelkavorsin_${version}_arm64.deb")
expected=$(printf '%s\n' $programs SHA256SUMS "pelkavorsin-$version.tar.gz" | LC_ALL=C sort)
for out in "$work/out-a" "$work/out-b"; do
  [ "$(cd "$out" && ls | LC_ALL=C sort)" = "$expected" ] ||
    fail "release $out holds $(ls "$out" | tr '\n' ' '), not the expected files"
done
[ "$(cd "$out_c" && ls | LC_ALL=C sort)" = "$(printf '%s\n' $programs SHA256SUMS | LC_ALL=C sort)" ] ||
  fail "the release from the source archive holds $(ls "$out_c" | tr '\n' ' ')"
# Every file that differs is named, the release files before SHA256SUMS, which differs with them.
differ=""
for f in $programs "pelkavorsin-$version.tar.gz" SHA256SUMS; do
  cmp "$work/out-a/$f" "$work/out-b/$f" || differ+=" $f"
done
[ -z "$differ" ] || fail "differ between two clones (path, umask, time zone, locale):$differ"
for f in $programs; do
  cmp "$out_c/$f" "$work/out-a/$f" || differ+=" $f"
done
[ -z "$differ" ] || fail "differ between the clone and the source archive:$differ"
echo "release reproducible: the same bytes from two clones and from the source archive"
(cd "$work/out-a" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
grep -q " pelkavorsin-$version.tar.gz\$" "$work/out-a/SHA256SUMS" || fail "SHA256SUMS lacks the source archive"

# A tree with uncommitted changes is refused before anything is built, naming them.
echo "# changed" >>"$work/a/pelkavorsin/README.md"
if (cd "$work/a/pelkavorsin" && tools/release.sh "$work/out-dirty" 2>"$work/dirty.txt"); then
  fail "a tree with uncommitted changes was released"
fi
grep -q "README.md" "$work/dirty.txt" || fail "the refusal of a changed tree does not name README.md"

# Every link of an archive's README (Markdown's "](target)") names a file inside the archive.
links_resolve() {  # FOLDER README
  local target
  for target in $(grep -o '](\([^)#]*\)' "$1/$2" | sed 's/^](//'); do
    case $target in http*) continue ;; esac
    [ -e "$1/$target" ] || fail "$2 of $(basename "$1") links to $target, which the archive lacks"
  done
}
for target in x86_64:x86-64 aarch64:aarch64; do
  cpu=${target%%:*} machine=${target##*:}
  name=pelkavorsin-$version-$cpu-linux
  listing=$(tar -tzf "$work/out-a/$name.tar.gz" | LC_ALL=C sort | tr '\n' ' ')
  [ "$listing" = "$name/ $name/CHANGELOG.md $name/LICENSE $name/README.md $name/pelkavorsin $name/pelkavorsin.1 " ] ||
    fail "$name.tar.gz holds $listing"
  mkdir -p "$work/unpacked"
  tar -C "$work/unpacked" -xzf "$work/out-a/$name.tar.gz"
  links_resolve "$work/unpacked/$name" README.md
  grep -q "^## $version " "$work/unpacked/$name/CHANGELOG.md" || fail "$name/CHANGELOG.md has no entry for $version"
  program=$work/unpacked/$name/pelkavorsin
  has_version_line "$program"
  # A static PIE, hardened like the package's program: placed at a random address, bound at once,
  # its relocations read-only after start, and nothing loaded beside it.
  dynamic=$(readelf -d "$program")
  segments=$(readelf -lW "$program")
  readelf -h "$program" | grep "Type: *DYN" >/dev/null || fail "$name/pelkavorsin is not position independent"
  grep -q "(FLAGS_1) *Flags:.* PIE" <<<"$dynamic" || fail "$name/pelkavorsin is not marked PIE"
  grep -q "(FLAGS) *BIND_NOW" <<<"$dynamic" || fail "$name/pelkavorsin is not bound at once"
  grep -q "GNU_RELRO" <<<"$segments" || fail "$name/pelkavorsin has no read-only relocation segment"
  ! grep -q "(NEEDED)" <<<"$dynamic" || fail "$name/pelkavorsin needs shared libraries"
  ! grep -q "INTERP" <<<"$segments" || fail "$name/pelkavorsin asks for a program interpreter"
  # The stack protector in the project's own objects (the C library's are not the proof): x86-64
  # reads the canary at %fs:0x28, aarch64 through __stack_chk_guard.
  objects=$(find "$work/a/pelkavorsin/build-release/$cpu/CMakeFiles" -name '*.o' | LC_ALL=C sort)
  if [ "$cpu" = x86_64 ]; then
    canaries=$(objdump -d $objects | grep -c '%fs:0x28' || true)
  else
    canaries=$(aarch64-linux-gnu-objdump -dr $objects | grep -c '__stack_chk_guard' || true)
  fi
  ((canaries > 0)) || fail "$name: no stack canary in the project's objects"
  echo "$name: static PIE, BIND_NOW, GNU_RELRO, $canaries canary loads in the project's objects"
  file "$program" | grep "$machine" >/dev/null || fail "$name/pelkavorsin is no $machine program"
  grep "$pelkavorsin_licence" "$work/unpacked/$name/LICENSE" >/dev/null || fail "$name holds no licence"
  runner=()
  [ "$cpu" = x86_64 ] || runner=("qemu-$cpu")
  smoke_run "$program" "${runner[@]}"
done

# The .exe's version resource, read back from the program, and its manifest's version.
mkdir -p "$work/zip"
python3 -m zipfile -e "$work/out-a/pelkavorsin-$version-win64.zip" "$work/zip"
exe=$work/zip/pelkavorsin-$version-win64/pelkavorsin.exe
has_version_line "$exe"
for f in README.txt CHANGELOG.md LICENSE.txt pelkavorsin.txt; do
  [ -f "$(dirname "$exe")/$f" ] || fail "the zip holds no $f"
done
links_resolve "$(dirname "$exe")" README.txt
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
numbers="$(printf '%s' "$version" | sed 's/\./, /g'), 0"
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" "VALUE \"FileVersion\", \"$version\"" \
  "VALUE \"ProductVersion\", \"$version\"" "VALUE \"ProductName\", \"pelkavorsin\"" \
  "VALUE \"OriginalFilename\", \"pelkavorsin.exe\"" "VALUE \"FileDescription\"" "VALUE \"LegalCopyright\""; do
  grep -F "$line" >/dev/null <<<"$resources" || fail "the .exe's resources lack $line"
done
grep -a -F "name=\"pelkavorsin\" version=\"$version.0\"" "$exe" >/dev/null || fail "the manifest is not of version $version"
echo "release check clean"
