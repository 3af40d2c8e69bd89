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
# checked with readelf and objdump, run on the example, under its emulator for another
# architecture; the manual page, the users' README, whose links all resolve inside the archive,
# the changelog and the licence), the line "pelkavorsin <version>" in every program, and the zip's
# texts, the .exe's version resource and its manifest version. The targets, and what the release
# makes of each, are those of tools/targets; the files' names those of tools/lib.sh.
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
buildinfo=$(release_buildinfo)
sources=$(release_sources)
# The release files that hold a program, and every target that one of them is built for.
programs=$(release_files --no-sources | grep -vxF "$buildinfo")
release_targets=$( (targets archive; targets zip; targets deb) | awk '!seen[$0]++')
native=$(dpkg --print-architecture)
first=$work/a/pelkavorsin out_a=$work/out-a
second=$work/b/with\ blank/pelkavorsin-copy out_b=$work/b/out
out_c=$work/c/pelkavorsin-$version/build-release/out

# The second builder: a user of its own when the check runs as root, which alone can take another
# user's identity; the folder b and a HOME in it are that user's.
builder=()
as_builder() { "${builder[@]}" env HOME="$work/b/home" "$@"; }
set_up_second_builder() {
  mkdir -p "$work/b/home"
  if [ "$(id -u)" -eq 0 ]; then
    builder=(setpriv --reuid=4242 --regid=4242 --clear-groups)
    chown -R 4242:4242 "$work/b"
  else
    echo "release check: the second release is this user's too: only root can take another user's identity"
  fi
}

# The second builder's clone of the first, made from its own folder: the working folder of this
# script, a checkout that may lie in a folder no other user can enter (mode 0700), would stop even
# git config.
clone_for_second_builder() {
  (cd "$work/b" && as_builder git config --global --add safe.directory "$first/.git" &&
    as_builder git clone --quiet "$first" "$second")
  [ "$(cd "$work/b" && as_builder git -C "$second" rev-parse HEAD)" = "$(git rev-parse HEAD)" ] ||
    fail "the second builder's clone is not at this checkout's commit"
}

# Another user's checkout, which git will not read for it, stops the release with git's reason.
refuses_unreadable_checkout() {
  ((${#builder[@]})) || return 0
  if (cd "$first" && as_builder tools/release.sh "$work/b/refused" >/dev/null 2>"$work/refused.txt"); then
    fail "a release was made from a checkout that git cannot read"
  fi
  grep "git cannot read this checkout" "$work/refused.txt" >/dev/null && grep "dubious ownership" "$work/refused.txt" >/dev/null ||
    fail "the release from another user's checkout did not say why it stopped: $(cat "$work/refused.txt")"
}

# The three releases, and this machine's package built in a folder outside the sources.
make_releases() {
  (cd "$first" && tools/release.sh "$out_a")
  sleep 3
  (cd "$second" && umask 002 &&
    TZ=Asia/Tokyo LC_ALL=C CMAKE_BUILD_PARALLEL_LEVEL=1 as_builder tools/release.sh "$out_b" >/dev/null)
  # Unpacked inside another checkout (an empty one), which is no source of this tree.
  git init --quiet "$work/c"
  tar -C "$work/c" -xzf "$out_a/$sources"
  (cd "$work/c/pelkavorsin-$version" && tools/release.sh build-release/out >/dev/null)
  outside=$(cd "$first" && tools/build_deb.sh "$work/elsewhere/deb")
  cmp "$outside" "$out_a/$(release_deb "$native")" ||
    fail "tools/build_deb.sh from a folder outside the sources gives another package than the release's"
}

# Each release holds exactly its files, and the same bytes as the others; every file that differs
# is named, the release files before SHA256SUMS, which differs with them.
compare_releases() {
  local out f differ=""
  for out in "$out_a" "$out_b"; do
    [ "$(cd "$out" && ls | LC_ALL=C sort)" = "$( (release_files; echo SHA256SUMS) | LC_ALL=C sort)" ] ||
      fail "release $out holds $(ls "$out" | tr '\n' ' '), not the expected files"
  done
  [ "$(cd "$out_c" && ls | LC_ALL=C sort)" = "$( (release_files --no-sources; echo SHA256SUMS) | LC_ALL=C sort)" ] ||
    fail "the release from the source archive holds $(ls "$out_c" | tr '\n' ' ')"
  for f in $programs "$sources" "$buildinfo" SHA256SUMS; do
    cmp "$out_a/$f" "$out_b/$f" || differ+=" $f"
  done
  [ -z "$differ" ] || fail "differ between two clones (user, path, time, jobs, umask, time zone, locale):$differ"
  for f in $programs; do
    cmp "$out_c/$f" "$out_a/$f" || differ+=" $f"
  done
  # Outside git the .buildinfo names no source archive, and is otherwise the same.
  sed -e '/^Source-Archive-SHA256: /d' -e 's/^Source-Archive: .*/Source-Archive: none/' \
    -e "/ $sources\$/d" "$out_a/$buildinfo" | cmp -s - "$out_c/$buildinfo" || differ+=" $buildinfo"
  [ -z "$differ" ] || fail "differ between the clone and the source archive:$differ"
  echo "release reproducible: the same bytes from two clones and from the source archive"
}

check_sums() {
  (cd "$out_a" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
  [ "$(awk '{ print $2 }' "$out_a/SHA256SUMS")" = "$(release_files)" ] ||
    fail "SHA256SUMS does not name every release file in order: $(awk '{ print $2 }' "$out_a/SHA256SUMS" | tr '\n' ' ')"
}

# The package of a file, as dpkg knows it (the merged /usr aside).
package_of() {
  local file
  file=$(realpath "$1")
  dpkg -S "$file" 2>/dev/null || dpkg -S "${file#/usr}" 2>/dev/null || fail "no package holds $file"
}

# The .buildinfo: each release file with its SHA256 and size, the source archive's SHA256, the
# date, the architecture, and the package (with the version installed) of every compiler, tool
# and library that the builds use; no path and no host.
check_buildinfo() {
  local info=$out_a/$buildinfo packages used target f file package name pkg
  field() { sed -n "s/^$1: //p" "$info"; }
  [ "$(field Source-Archive-SHA256)" = "$(sha256sum <"$out_a/$sources" | cut -d' ' -f1)" ] ||
    fail "$buildinfo misstates the source archive's SHA256"
  [ "$(field Source-Date-Epoch)" = "$(changelog_epoch)" ] || fail "$buildinfo misstates SOURCE_DATE_EPOCH"
  [ "$(field Build-Architecture)" = "$native" ] || fail "$buildinfo misstates the build architecture"
  for f in $programs "$sources"; do
    grep -xF " $(sha256sum <"$out_a/$f" | cut -d' ' -f1) $(stat -c %s "$out_a/$f") $f" "$info" >/dev/null ||
      fail "$buildinfo lacks or misstates $f"
  done
  packages=$(sed -n '/^Installed-Build-Depends:/,$p' "$info" | sed -e 1d -e 's/^ //' -e 's/,$//')
  ! grep -v -E '^[a-z0-9][a-z0-9.+-]*(:[a-z0-9]+)? \(= [^ ()]+\)$' <<<"$packages" ||
    fail "$buildinfo has other lines than 'package (= version)' among its packages"
  # Each target's compiler, compiler proper, linker, C++ library and system library; the resource
  # compiler of Windows; and the tools every build runs.
  used=$(command -v cmake cpack ninja dpkg-shlibdeps groff gzip tar git perl file)
  for target in $release_targets; do
    use_target "$target"
    used+=" $(command -v "$target_triplet-g++" "$target_triplet-ld")"
    used+=" $("$target_triplet-g++" -print-prog-name=cc1plus) $("$target_triplet-g++" -print-file-name=libstdc++.a)"
    used+=" $("$target_triplet-g++" -print-file-name="$target_syslib")"
  done
  for target in $(targets zip); do
    use_target "$target"
    used+=" $(command -v "$target_triplet-windres")"
  done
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
}

# A tree with uncommitted changes is refused before anything is built, naming them.
refuses_changed_tree() {
  echo "# changed" >>"$first/README.md"
  if (cd "$first" && tools/release.sh "$work/out-dirty" 2>"$work/dirty.txt"); then
    fail "a tree with uncommitted changes was released"
  fi
  grep -q "README.md" "$work/dirty.txt" || fail "the refusal of a changed tree does not name README.md"
}

# Every link of an archive's README (Markdown's "](target)") names a file inside the archive.
links_resolve() {  # FOLDER README
  local target
  for target in $(grep -o '](\([^)#]*\)' "$1/$2" | sed 's/^](//'); do
    case $target in http*) continue ;; esac
    [ -e "$1/$target" ] || fail "$2 of $(basename "$1") links to $target, which the archive lacks"
  done
}

# Each Linux archive: one folder with its files, and a static PIE for its target, hardened like the
# package's program, that runs the example.
check_archives() {
  local target name listing program dynamic segments objects canaries
  for target in $(targets archive); do
    use_target "$target"
    name=$(release_archive "$target")
    listing=$(tar -tzf "$out_a/$name.tar.gz" | LC_ALL=C sort | tr '\n' ' ')
    [ "$listing" = "$name/ $name/CHANGELOG.md $name/LICENSE $name/README.md $name/pelkavorsin $name/pelkavorsin.1 " ] ||
      fail "$name.tar.gz holds $listing"
    mkdir -p "$work/unpacked"
    tar -C "$work/unpacked" -xzf "$out_a/$name.tar.gz"
    links_resolve "$work/unpacked/$name" README.md
    grep -q "^## $version " "$work/unpacked/$name/CHANGELOG.md" || fail "$name/CHANGELOG.md has no entry for $version"
    program=$work/unpacked/$name/pelkavorsin
    has_version_line "$program"
    # Placed at a random address, bound at once, its relocations read-only after start, and
    # nothing loaded beside it.
    dynamic=$(readelf -d "$program")
    segments=$(readelf -lW "$program")
    readelf -h "$program" | grep "Type: *DYN" >/dev/null || fail "$name/pelkavorsin is not position independent"
    grep -q "(FLAGS_1) *Flags:.* PIE" <<<"$dynamic" || fail "$name/pelkavorsin is not marked PIE"
    grep -q "(FLAGS) *BIND_NOW" <<<"$dynamic" || fail "$name/pelkavorsin is not bound at once"
    grep -q "GNU_RELRO" <<<"$segments" || fail "$name/pelkavorsin has no read-only relocation segment"
    ! grep -q "(NEEDED)" <<<"$dynamic" || fail "$name/pelkavorsin needs shared libraries"
    ! grep -q "INTERP" <<<"$segments" || fail "$name/pelkavorsin asks for a program interpreter"
    # The stack protector in the project's own objects (the C library's are not the proof), found
    # where its functions read the canary.
    [ -n "$target_canary" ] || fail "tools/targets says not where $target reads the stack protector's canary"
    objects=$(find "$first/build-release/$target/CMakeFiles" -name '*.o' | LC_ALL=C sort)
    canaries=$("$target_triplet-objdump" -dr $objects | grep -c -F -e "$target_canary" || true)
    ((canaries > 0)) || fail "$name: no stack canary in the project's objects"
    echo "$name: static PIE, BIND_NOW, GNU_RELRO, $canaries canary loads in the project's objects"
    file "$program" | grep -F "$target_file" >/dev/null || fail "$name/pelkavorsin is no $target_file program"
    grep "$pelkavorsin_licence" "$work/unpacked/$name/LICENSE" >/dev/null || fail "$name holds no licence"
    smoke_run "${target_runner[@]}" -- "$program"
  done
}

# Each Windows zip: its texts, the .exe's version resource, read back from the program, and its
# manifest's version.
check_zips() {
  local target exe f resources numbers line
  for target in $(targets zip); do
    use_target "$target"
    mkdir -p "$work/zip"
    python3 -m zipfile -e "$out_a/$(release_zip "$target").zip" "$work/zip"
    exe=$work/zip/$(release_zip "$target")/pelkavorsin.exe
    has_version_line "$exe"
    for f in README.txt CHANGELOG.md LICENSE.txt pelkavorsin.txt; do
      [ -f "$(dirname "$exe")/$f" ] || fail "the zip holds no $f"
    done
    links_resolve "$(dirname "$exe")" README.txt
    resources=$("$target_triplet-windres" -i "$exe" -O rc)
    numbers="$(printf '%s' "$version" | sed 's/\./, /g'), 0"
    for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" "VALUE \"FileVersion\", \"$version\"" \
      "VALUE \"ProductVersion\", \"$version\"" "VALUE \"ProductName\", \"pelkavorsin\"" \
      "VALUE \"OriginalFilename\", \"pelkavorsin.exe\"" "VALUE \"FileDescription\"" "VALUE \"LegalCopyright\""; do
      grep -F "$line" >/dev/null <<<"$resources" || fail "the .exe's resources lack $line"
    done
    grep -a -F "name=\"pelkavorsin\" version=\"$version.0\"" "$exe" >/dev/null || fail "the manifest is not of version $version"
    file "$exe" | grep -F "$target_file" >/dev/null || fail "$exe is no $target_file program"
  done
}

git clone --quiet . "$first"
set_up_second_builder
clone_for_second_builder
if $builder_only; then
  echo "release check: the second builder cloned the checkout from $(pwd)"
  exit 0
fi
refuses_unreadable_checkout
make_releases
compare_releases
check_sums
check_buildinfo
refuses_changed_tree
check_archives
check_zips
echo "release check clean"
