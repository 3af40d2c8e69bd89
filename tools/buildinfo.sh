#!/usr/bin/env bash
# Prints the record of a release's build, in the manner of Debian's .buildinfo: the source
# archive and its SHA256 (or "none" for a release made outside git, which has none), the
# release's SOURCE_DATE_EPOCH, the build machine's architecture, the SHA256 and size of each
# release file, and the exact version of every package the builds use: those that
# tools/install-deps.sh --release installs, the essential tools the release runs (tar, gzip,
# perl, coreutils, dpkg), and everything they depend on, as dpkg-query gives them. Nothing of who
# built it, where, or when. tools/release.sh calls it from OUTDIR's files:
#   tools/buildinfo.sh OUTDIR SOURCE_ARCHIVE|none FILE...
set -euo pipefail
(($# >= 2)) || { echo "usage: tools/buildinfo.sh OUTDIR SOURCE_ARCHIVE|none FILE..." >&2; exit 2; }
out=$1 source_archive=$2
shift 2
cd "$(dirname "$0")/.."
. tools/lib.sh
export LC_ALL=C
: "${SOURCE_DATE_EPOCH:?tools/buildinfo.sh needs SOURCE_DATE_EPOCH}"
build_arch=$(dpkg --print-architecture)

# The packages, each as "name (= version)", ":arch" after the name for another architecture's.
# A dependency is taken in the depender's architecture, else in any that is installed, else
# through what provides it; every installed alternative of "a | b" is taken.
packages() {
  local roots
  roots="$(tools/install-deps.sh --release --list | tr '\n' ' ') tar gzip perl-base coreutils dpkg"
  dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Architecture}\t${Version}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
    awk -F'\t' -v roots="$roots" -v native="$build_arch" '
      function bare(word) {  # "libc6:any (>= 2.34)" -> "libc6:any"
        sub(/[ (<\[].*$/, "", word)
        return word
      }
      function take(key) {
        if (!(key in seen)) { seen[key] = 1; queue[++queued] = key }
      }
      # Takes what the dependency NAME[:QUALIFIER] means for a package of architecture ARCH;
      # returns whether anything installed answers it.
      function resolve(dependency, arch,    name, qualifier, found, n, i, list) {
        name = dependency
        qualifier = ""
        if (index(name, ":")) { qualifier = substr(name, index(name, ":") + 1); sub(/:.*/, "", name) }
        if (arch == "all") arch = native
        if (qualifier != "" && qualifier != "any" && qualifier != "native") {
          if ((name ":" qualifier) in version) { take(name ":" qualifier); return 1 }
          return 0
        }
        if ((name ":" arch) in version) { take(name ":" arch); return 1 }
        if ((name ":all") in version) { take(name ":all"); return 1 }
        found = 0
        n = split(instances[name], list, " ")
        for (i = 1; i <= n; i++) { take(list[i]); found = 1 }
        if (found) return 1
        n = split(providers[name], list, " ")
        for (i = 1; i <= n; i++) { take(list[i]); found = 1 }
        return found
      }
      $1 ~ /^ii/ {
        key = $2 ":" $3
        version[key] = $4
        depends[key] = $6
        instances[$2] = instances[$2] " " key
        n = split($5, provided, /, */)
        for (i = 1; i <= n; i++) if (provided[i] != "") providers[bare(provided[i])] = providers[bare(provided[i])] " " key
      }
      END {
        n = split(roots, list, " ")
        for (i = 1; i <= n; i++)
          if (!resolve(list[i], native)) { print "tools/buildinfo.sh: " list[i] " is not installed" > "/dev/stderr"; failed = 1 }
        for (done = 1; done <= queued; done++) {
          key = queue[done]
          arch = substr(key, index(key, ":") + 1)
          groups = split(depends[key], group, /, */)
          for (g = 1; g <= groups; g++) {
            alternatives = split(group[g], alternative, / *\| */)
            for (a = 1; a <= alternatives; a++) if (bare(alternative[a]) != "") resolve(bare(alternative[a]), arch)
          }
        }
        for (key in seen) {
          name = key
          arch = substr(key, index(key, ":") + 1)
          sub(/:.*/, "", name)
          print name (arch == native || arch == "all" ? "" : ":" arch) " (= " version[key] ")"
        }
        exit failed
      }' | sort
}

echo "Format: 1.0"
echo "Source: pelkavorsin"
echo "Version: $pelkavorsin_version"
if [ "$source_archive" = none ]; then
  echo "Source-Archive: none"
else
  echo "Source-Archive: $source_archive"
  echo "Source-Archive-SHA256: $(sha256sum <"$out/$source_archive" | cut -d' ' -f1)"
fi
echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
echo "Build-Architecture: $build_arch"
echo "Checksums-Sha256:"
for f in "$@"; do
  echo " $(sha256sum <"$out/$f" | cut -d' ' -f1) $(stat -c %s "$out/$f") $f"
done
echo "Installed-Build-Depends:"
list=$(packages)
sed -e 's/^/ /' -e '$!s/$/,/' <<<"$list"
