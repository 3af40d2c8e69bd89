#!/usr/bin/env bash
# Makes every release file in OUTDIR: the source archive of the committed tree, the fully static
# Linux programs for x86-64 and aarch64 (static PIEs, hardened like the package's) in one archive
# each, the Windows zip, the amd64 and arm64 Debian packages (tools/build_deb.sh), the record of
# what built them (pelkavorsin-VERSION.buildinfo, tools/buildinfo.sh), and SHA256SUMS over them.
# Reproducible: every time stamp is SOURCE_DATE_EPOCH, the date of doc/changelog's last entry
# unless the caller sets it; the umask, time zone and locale are fixed (reproducible, in
# tools/lib.sh), and no build path, user or owner reaches a file; so the same sources give the
# same bytes, from a git checkout or from the source archive unpacked, whoever builds them. The
# targets and what is made of each are tools/targets'.
#   tools/release.sh [--dirty] OUTDIR
# A tree with uncommitted changes is refused; --dirty makes the release anyway, without the
# source archive, which could not match the programs. Outside git there is no source archive, and
# the .buildinfo says "Source-Archive: none".
# Needs what the builds need, which tools/install-deps.sh --release installs.
set -euo pipefail
dirty=false
if [ "${1:-}" = --dirty ]; then
  dirty=true
  shift
fi
(($# == 1)) || { echo "usage: tools/release.sh [--dirty] OUTDIR" >&2; exit 2; }
. "$(dirname "$0")/lib.sh"
reproducible
mkdir -p "$1"
out=$(realpath "$1")
cd "$pelkavorsin_top"
version=$pelkavorsin_version

# From git, the tree is the checkout's: a repository further up (the source archive unpacked inside
# another checkout) is not this tree's. A checkout that git refuses to read (another user's,
# "dubious ownership") stops the release, rather than leaving the source archive out unsaid.
sources=none
if top=$(git rev-parse --show-toplevel 2>/dev/null); then
  if [ "$top" = "$(pwd -P)" ]; then
    changes=$(git status --porcelain --untracked-files=no)
    if [ -n "$changes" ] && ! $dirty; then
      echo "release: uncommitted changes (commit them, or try with --dirty):" >&2
      echo "$changes" >&2
      exit 1
    fi
    [ -n "$changes" ] || sources=git
  fi
elif [ -e .git ]; then
  echo "release: git cannot read this checkout, and without it there is no source archive:" >&2
  git rev-parse --show-toplevel >/dev/null || true
  exit 1
fi

# The folders this script makes, and only they, are made anew: OUTDIR may lie among them.
build=build-release
mkdir -p "$build"
for name in $(targets archive); do rm -rf "${build:?}/$name" "$build/$(release_archive "$name")"; done
for name in $(targets zip); do rm -rf "${build:?}/$name"; done
for arch in $(target_arches deb); do rm -rf "$build/deb-$arch"; done
echo "release $version, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, into $out"

# The source archive: the committed tree in one folder, gzip with no name or time of its own.
archives=()
if [ "$sources" = git ]; then
  git archive --format=tar --prefix="pelkavorsin-$version/" HEAD | gzip -9n >"$out/$(release_sources)"
  archives+=("$(release_sources)")
fi

# One archive per Linux target: a folder with the static program (a static PIE with the stack
# protector, fortify, relro and immediate binding that CMakeLists.txt adds, as the package's
# dpkg-buildflags do), the manual page, the README for its users (doc/README-linux.md, which links
# nothing outside the folder), the changelog and the licence; entries sorted, owned by root, dated
# SOURCE_DATE_EPOCH.
for target in $(targets archive); do
  use_target "$target"
  tree=$build/$target
  cmake -S . -B "$tree" -G Ninja "${target_cmake[@]}" -DCMAKE_BUILD_TYPE=Release -DPELKAVORSIN_TESTS=OFF \
    -DPELKAVORSIN_STATIC=ON >/dev/null
  cmake --build "$tree" --target pelkavorsin >/dev/null
  name=$(release_archive "$target")
  mkdir -p "$build/$name"
  "$target_triplet-strip" -o "$build/$name/pelkavorsin" "$tree/pelkavorsin"
  cp doc/pelkavorsin.1 CHANGELOG.md LICENSE "$build/$name/"
  cp doc/README-linux.md "$build/$name/README.md"
  chmod 755 "$build/$name" "$build/$name/pelkavorsin"
  chmod 644 "$build/$name"/{pelkavorsin.1,README.md,CHANGELOG.md,LICENSE}
  tar -C "$build" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
  archives+=("$name.tar.gz")
done

# The Windows zip; the linker dates the .exe's header SOURCE_DATE_EPOCH, and cpack gives the
# entries the owner root (cmake/zip_owner_root.cmake).
for target in $(targets zip); do
  use_target "$target"
  cmake -S . -B "$build/$target" -G Ninja "${target_cmake[@]}" >/dev/null
  cmake --build "$build/$target" >/dev/null
  (cd "$build/$target" && cpack -G ZIP >/dev/null)
  cp "$build/$target/$(release_zip "$target").zip" "$out/"
  archives+=("$(release_zip "$target").zip")
done

for arch in $(target_arches deb); do
  deb=$(tools/build_deb.sh "$build/deb-$arch" "$arch")
  cp "$deb" "$out/"
  archives+=("$(basename "$deb")")
done

# The record of the build, which names every file above; SHA256SUMS names it too.
source_archive=none
[ "$sources" != git ] || source_archive=$(release_sources)
tools/buildinfo.sh "$out" "$source_archive" "${archives[@]}" >"$out/$(release_buildinfo)"
archives+=("$(release_buildinfo)")

(cd "$out" && sha256sum -- "${archives[@]}" >SHA256SUMS)
cat "$out/SHA256SUMS"
