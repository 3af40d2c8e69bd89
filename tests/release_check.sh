#!/usr/bin/env bash
# Makes the release three times with tools/release.sh and checks that every file comes out byte
# for byte the same, varying what the reproducible-builds checks vary: a fresh clone; a second
# clone, made and released by another user (when root runs the check) with its own HOME and no
# groups, whose path holds a blank, a few seconds later, with one build job, under umask 002,
# TZ=Asia/Tokyo and LC_ALL=C; and the source archive of the first, unpacked with no git of its own
# (inside another, empty checkout), made into build-release/out inside it (all but the source
# archive, which needs git; its .buildinfo names none). A time stamp, a mode, an owner or a build
# path that leaks into a file shows here, and so does a build folder outside the sources:
# tools/build_deb.sh run on one gives the release's package. Checks that a tree with uncommitted
# changes is refused, and one that git will not read.
# Then checks the files of one release: exactly the expected ones, SHA256SUMS, the .buildinfo
# (every file's SHA256, the version of each package whose tools and libraries the builds use, no
# path or host), each Linux archive (one folder; a static PIE hardened like the package's program,
# checked with readelf and objdump, run on the example, the aarch64 one under qemu; the manual
# page, the users' README, whose links all resolve inside the archive, the changelog and the
# licence), the line "pelkavorsin <version>" in every program, and the zip's texts, the .exe's
# version resource and its manifest version.
# Run from a git checkout: it clones what is committed.
#   tests/release_check.sh [--builder-only]
# --builder-only: only the second builder's clone, and no release: a quick check that it works
# from wherever the checkout lies (a folder of mode 0700 included, which the other user cannot
# enter).
set -euo pipefail
builder_only=false
case "${1:-}" in
  --builder-only) builder_only=true ;;
  "") ;;
  *) echo "usage: tests/release_check.sh [--builder-only]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name="release check"
version=$pelkavorsin_version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
buildinfo=pelkavorsin-$version.buildinfo

git clone --quiet . "$work/a/pelkavorsin"
$builder_only || (cd "$work/a/pelkavorsin" && umask 022 && tools/release.sh "$work/out-a")

# The second builder: a user of its own when the check runs as root, which alone can take another
# user's identity; the folder b and a HOME in it are that user's.
mkdir -p "$work/b/home"
builder=()
if [ "$(id -u)" -eq 0 ]; then
  builder=(setpriv --reuid=4242 --regid=4242 --clear-groups)
  chown -R 4242:4242 "$work/b"
else
  echo "release check: the second release is this user's too: only root can take another user's identity"
fi
as_builder() { "${builder[@]}" env HOME="$work/b/home" "$@"; }
# Another user's checkout, which git will not read for it, stops the release with git's reason.
if ((${#builder[@]})) && ! $builder_only; then
  if (cd "$work/a/pelkavorsin" && as_builder tools/release.sh "$work/b/refused" >/dev/null 2>"$work/refused.txt"); then
    fail "a release was made from a checkout that git cannot read"
  fi
  grep "git cannot read this checkout" "$work/refused.txt" >/dev/null && grep "dubious ownership" "$work/refused.txt" >/dev/null ||
    fail "the release from another user's checkout did not say why it stopped: $(cat "$work/refused.txt")"
fi
# From its own folder: the working folder of this script, a checkout that may lie in a folder no
# other user can enter (mode 0700), would stop even git config.
(cd "$work/b" && as_builder git config --global --add safe.directory "$work/a/pelkavorsin/.git" &&
  as_builder git clone --quiet "$work/a/pelkavorsin" "$work/b/with blank/pelkavorsin-copy")
if $builder_only; then
  [ "$(cd "$work/b" && as_builder git -C "$work/b/with blank/pelkavorsin-copy" rev-parse HEAD)" = "$(git rev-parse HEAD)" ] ||
    fail "the second builder's clone is not at this checkout's commit"
  echo "release check: the second builder cloned the checkout from $(pwd)"
  exit 0
fi
sleep 3
(cd "$work/b/with blank/pelkavorsin-copy" && umask 002 &&
  TZ=Asia/Tokyo LC_ALL=C CMAKE_BUILD_PARALLEL_LEVEL=1 as_builder tools/release.sh "$work/b/out" >/dev/null)
out_b=$work/b/out
# Unpacked inside another checkout (an empty one), which is no source of this tree.
git init --quiet "$work/c"
tar -C "$work/c" -xzf "$work/out-a/pelkavorsin-$version.tar.gz"
(cd "$work/c/pelkavorsin-$version" && tools/release.sh build-release/out >/dev/null)
out_c=$work/c/pelkavorsin-$version/build-release/out
# The package built in a folder outside the sources.
native=$(dpkg --print-architecture)
outside=$(cd "$work/a/pelkavorsin" && tools/build_deb.sh "$work/elsewhere/deb")
cmp "$outside" "$work/out-a/pelkavorsin_${version}_$native.deb" ||
  fail "tools/build_deb.sh from a folder outside the sources gives another package than the release's"

programs=$(printf '%s\n' "pelkavorsin-$version-aarch64-linux.tar.gz" "pelkavorsin-$version-win64.zip" \
  "pelkavorsin-$version-x86_64-linux.tar.gz" "pelkavorsin_${version}_amd64.deb" "pelkavorsin_${version}_arm64.deb")
expected=$(printf '%s\n' $programs $buildinfo SHA256SUMS "pelkavorsin-$version.tar.gz" | LC_ALL=C sort)
for out in "$work/out-a" "$out_b"; do
  [ "$(cd "$out" && ls | LC_ALL=C sort)" = "$expected" ] ||
    fail "release $out holds $(ls "$out" | tr '\n' ' '), not the expected files"
done
[ "$(cd "$out_c" && ls | LC_ALL=C sort)" = "$(printf '%s\n' $programs $buildinfo SHA256SUMS | LC_ALL=C sort)" ] ||
  fail "the release from the source archive holds $(ls "$out_c" | tr '\n' ' ')"
# Every file that differs is named, the release files before SHA256SUMS, which differs with them.
differ=""
for f in $programs "pelkavorsin-$version.tar.gz" $buildinfo SHA256SUMS; do
  cmp "$work/out-a/$f" "$out_b/$f" || differ+=" $f"
done
[ -z "$differ" ] || fail "differ between two clones (user, path, time, jobs, umask, time zone, locale):$differ"
for f in $programs; do
  cmp "$out_c/$f" "$work/out-a/$f" || differ+=" $f"
done
# Outside git the .buildinfo names no source archive, and is otherwise the same.
sed -e '/^Source-Archive-SHA256: /d' -e 's/^Source-Archive: .*/Source-Archive: none/' \
  -e "/ pelkavorsin-$version.tar.gz\$/d" "$work/out-a/$buildinfo" | cmp -s - "$out_c/$buildinfo" || differ+=" $buildinfo"
[ -z "$differ" ] || fail "differ between the clone and the source archive:$differ"
echo "release reproducible: the same bytes from two clones and from the source archive"
(cd "$work/out-a" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
grep -q " pelkavorsin-$version.tar.gz\$" "$work/out-a/SHA256SUMS" || fail "SHA256SUMS lacks the source archive"
grep -q " $buildinfo\$" "$work/out-a/SHA256SUMS" || fail "SHA256SUMS lacks $buildinfo"

# The .buildinfo: each release file with its SHA256 and size, the source archive's SHA256, the
# date, the architecture, and the package (with the version installed) of every compiler, tool
# and library that the builds use; no path and no host.
info=$work/out-a/$buildinfo
field() { sed -n "s/^$1: //p" "$info"; }
[ "$(field Source-Archive-SHA256)" = "$(sha256sum <"$work/out-a/pelkavorsin-$version.tar.gz" | cut -d' ' -f1)" ] ||
  fail "$buildinfo misstates the source archive's SHA256"
[ "$(field Source-Date-Epoch)" = "$(changelog_epoch)" ] || fail "$buildinfo misstates SOURCE_DATE_EPOCH"
[ "$(field Build-Architecture)" = "$native" ] || fail "$buildinfo misstates the build architecture"
for f in $programs "pelkavorsin-$version.tar.gz"; do
  grep -xF " $(sha256sum <"$work/out-a/$f" | cut -d' ' -f1) $(stat -c %s "$work/out-a/$f") $f" "$info" >/dev/null ||
    fail "$buildinfo lacks or misstates $f"
done
packages=$(sed -n '/^Installed-Build-Depends:/,$p' "$info" | sed -e 1d -e 's/^ //' -e 's/,$//')
! grep -v -E '^[a-z0-9][a-z0-9.+-]*(:[a-z0-9]+)? \(= [^ ()]+\)$' <<<"$packages" ||
  fail "$buildinfo has other lines than 'package (= version)' among its packages"
# The package of a file, as dpkg knows it (the merged /usr aside).
package_of() {
  local file
  file=$(realpath "$1")
  dpkg -S "$file" 2>/dev/null || dpkg -S "${file#/usr}" 2>/dev/null || fail "no package holds $file"
}
used="$(command -v g++ aarch64-linux-gnu-g++ x86_64-w64-mingw32-g++ ld aarch64-linux-gnu-ld x86_64-w64-mingw32-ld \
  x86_64-w64-mingw32-windres cmake cpack ninja dpkg-shlibdeps groff gzip tar git perl file)
  $(g++ -print-prog-name=cc1plus) $(g++ -print-file-name=libc.a) $(g++ -print-file-name=libstdc++.a)
  $(aarch64-linux-gnu-g++ -print-prog-name=cc1plus) $(aarch64-linux-gnu-g++ -print-file-name=libc.a)
  $(aarch64-linux-gnu-g++ -print-file-name=libstdc++.a) $(x86_64-w64-mingw32-g++ -print-file-name=libkernel32.a)
  $(x86_64-w64-mingw32-g++ -print-file-name=libstdc++.a)"
for file in $used; do
  package=$(package_of "$file" | sed 's/: .*//')
  name=${package%%:*}
  [ "$name" = "$package" ] || [ "${package#*:}" = "$native" ] || name=$package
  grep -xF "$name (= $(dpkg-query -W -f='${Version}' "$package"))" <<<"$packages" >/dev/null ||
    fail "$buildinfo lacks $name, whose $file the release uses, at its installed version"
done
for pkg in $(tools/install-deps.sh --release --list) libarchive13; do
  grep -E "^${pkg//+/\\+} " <<<"$packages" >/dev/null || fail "$buildinfo lacks $pkg"
done
! grep -F -e "$work" -e "$pelkavorsin_top" -e /tmp/ -e /root -e /home/ "$info" || fail "$buildinfo names a path"
! grep -w -F -e "$(hostname)" "$info" || fail "$buildinfo names the host"
echo "$buildinfo: $(wc -l <<<"$packages") packages with their versions, every file's SHA256"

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
