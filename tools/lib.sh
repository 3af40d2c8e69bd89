# What the tools and the check scripts share; sourced by bash scripts, never run:
#   . "$(dirname "$0")/../tools/lib.sh"
# It sets pelkavorsin_top, pelkavorsin_version and pelkavorsin_licence and defines fail,
# changelog_epoch, reproducible, the targets' (targets, target_arches, target_of_arch, use_target), the release's
# file names (release_sources, release_archive, release_zip, release_deb, release_buildinfo,
# release_files), has_version_line, smoke_run and check_deb.

# The top of the sources, wherever the script that sources this file was started from.
pelkavorsin_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The project's version, set once in CMakeLists.txt.
pelkavorsin_version=$(sed -n 's/^project(pelkavorsin VERSION \([0-9.]*\).*/\1/p' "$pelkavorsin_top/CMakeLists.txt")

# fail MESSAGE...: says what went wrong, after the script's name (fail_name, when the script sets
# one), on standard error, and ends the script with status 1.
fail() {
  echo "${fail_name:-$(basename "$0" .sh)}: $*" >&2
  exit 1
}

# changelog_epoch: the date of doc/changelog's last entry, in seconds: the release's own date,
# which every release file carries as SOURCE_DATE_EPOCH.
changelog_epoch() { dpkg-parsechangelog -l "$pelkavorsin_top/doc/changelog" -S Timestamp; }

# reproducible: what a build of release files starts from, whoever runs it: umask 022, the time
# zone UTC, the locale C.UTF-8, and SOURCE_DATE_EPOCH (changelog_epoch unless the caller sets it),
# exported for the builds.
reproducible() {
  umask 022
  export TZ=UTC LC_ALL=C.UTF-8
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(changelog_epoch)}
  export SOURCE_DATE_EPOCH
}

# The targets, from tools/targets, whose opening comment says what each column holds.
# target_rows: the table's rows, without its comments.
target_rows() { sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$pelkavorsin_top/tools/targets"; }
# with_role ROLE COLUMN: column COLUMN (1 the name, 3 the Debian architecture) of each target that
# has ROLE, in the table's order.
with_role() { target_rows | awk -v role="$1" -v n="$2" '{ for (i = 10; i <= NF; i++) if ($i == role) { print $n; next } }'; }
# targets ROLE: the names of the targets that have ROLE.
targets() { with_role "$1" 1; }
# target_arches ROLE: the Debian architectures of the targets that have ROLE.
target_arches() { with_role "$1" 3; }

# target_of_arch ARCH: the name of the target whose Debian architecture is ARCH; fails if none is.
target_of_arch() {
  local name
  name=$(target_rows | awk -v arch="$1" '$3 == arch { print $1 }')
  [ -n "$name" ] || fail "no target has the architecture $1"
  echo "$name"
}

# use_target NAME: sets the target_* variables from NAME's row ("" where it says "-"):
# target_name, target_triplet, target_arch, target_file, target_canary, target_syslib (the
# compiler's package is tools/install-deps.sh's alone); and the arrays target_cmake (the
# toolchain's -DCMAKE_TOOLCHAIN_FILE, empty when the target is this machine's own architecture)
# and target_runner (how to start its programs here: empty on its own architecture, else its
# emulator, qemu with the target's libraries).
# Fails for a name the table lacks, and for a target of another architecture with no toolchain.
use_target() {
  local row field toolchain emulator
  row=$(target_rows | awk -v name="$1" '$1 == name')
  [ -n "$row" ] || fail "no target is named $1"
  read -r target_name target_triplet target_arch toolchain _ emulator target_file target_canary \
    target_syslib _ <<<"$row"
  for field in target_triplet target_arch toolchain emulator target_file target_canary target_syslib; do
    [ "${!field}" != - ] || printf -v "$field" ''
  done
  target_cmake=() target_runner=()
  [ "$target_arch" != "$(dpkg --print-architecture)" ] || return 0
  [ -n "$toolchain" ] || fail "no toolchain builds for $target_name on $(dpkg --print-architecture)"
  target_cmake=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
  [ -n "$emulator" ] || return 0
  target_runner=("$emulator")
  [[ $emulator != qemu-* ]] || target_runner+=(-L "/usr/$target_triplet" -E "LD_LIBRARY_PATH=/usr/$target_triplet/lib")
}

# The names of the release's files.
release_sources() { echo "pelkavorsin-$pelkavorsin_version.tar.gz"; }
release_archive() { echo "pelkavorsin-$pelkavorsin_version-$1-linux"; }  # NAME: the folder; .tar.gz the file
release_zip() { echo "pelkavorsin-$pelkavorsin_version-$1"; }             # NAME: the folder; .zip the file
release_deb() { echo "pelkavorsin_${pelkavorsin_version}_$1.deb"; }      # ARCH
release_buildinfo() { echo "pelkavorsin-$pelkavorsin_version.buildinfo"; }
# release_files [--no-sources]: the release's files in the order tools/release.sh makes them and
# SHA256SUMS lists them (SHA256SUMS aside): the source archive, unless --no-sources; the Linux
# archives, the Windows zip and the Debian packages, each in the table's order; the .buildinfo.
release_files() {
  local name arch
  [ "${1:-}" = --no-sources ] || release_sources
  for name in $(targets archive); do echo "$(release_archive "$name").tar.gz"; done
  for name in $(targets zip); do echo "$(release_zip "$name").zip"; done
  for arch in $(target_arches deb); do release_deb "$arch"; done
  release_buildinfo
}

# The licence's own words, which every release file that carries it must hold.
pelkavorsin_licence="Permission is hereby granted, free of charge"

# has_version_line PROGRAM: the program keeps the line "pelkavorsin <version>", though it prints
# none. (Under pipefail a grep -q that stops reading early may end the writer with SIGPIPE and
# fail the pipeline, so the greps here read their input to its end.)
has_version_line() {
  strings -a "$1" | grep -x "pelkavorsin $pelkavorsin_version" >/dev/null ||
    fail "$1 holds no line 'pelkavorsin $pelkavorsin_version'"
}

# smoke_run [RUNNER...] -- PROGRAM [ARG...]: runs PROGRAM on the bundled example, lines 3 to 5 of
# examples/sample.txt, after its own leading ARGs if any (bench/pelkavorsin_with_kernels' set), in
# a fresh folder, started through RUNNER (qemu, Wine) when one is given, and compares the output
# file and the messages with what they must be, byte for byte. (A subshell, so that the folder
# goes on every way out.)
smoke_run() (
  runner=()
  while (($#)) && [ "$1" != -- ]; do runner+=("$1"); shift; done
  (($# >= 2)) || fail "smoke_run: usage: smoke_run [RUNNER...] -- PROGRAM [ARG...]"
  program=$(realpath "$2")
  shift 2
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  cp "$pelkavorsin_top/examples/sample.txt" "$folder/"
  status=0
  # A session of its own: Wine's server, started by the run, must not hold the caller's terminal.
  (cd "$folder" && setsid -w "${runner[@]}" "$program" "$@" sample.txt auszug.txt 3 5 </dev/null >stdout.bin) ||
    status=$?
  ((status == 0)) || fail "$program failed on the example (status $status)"
  sed -n '3,5p' "$folder/sample.txt" | cmp -s - "$folder/auszug.txt" || fail "$program wrote other bytes"
  printf '%s\r\n' "Schreibt zusammenhaengende Zeilen aus einem File in ein neues." \
    "Outpufile 'auszug.txt' angelegt." "" "" "Ergebnisse in File auszug.txt geschrieben." |
    cmp -s - "$folder/stdout.bin" || fail "$program wrote other messages"
)

# check_deb DEB ARCH [RUNNER...]: the checks of a built Debian package that do not install it:
# its architecture and fields (tests/deb_fields_check.sh), lintian --pedantic with no error and no
# warning, the licence in its copyright notice, and its program, unpacked, for its hardening
# (tests/hardening_check.sh), its version line and the example, started through RUNNER when one
# is given (qemu for another architecture).
check_deb() (
  deb=$1 arch=$2
  shift 2
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not for $arch"
  "$pelkavorsin_top/tests/deb_fields_check.sh" "$deb"
  echo "== lintian"
  lintian --pedantic --display-info --fail-on error,warning "$deb"
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  grep "$pelkavorsin_licence" "$root/usr/share/doc/pelkavorsin/copyright" >/dev/null || fail "$deb holds no licence"
  "$pelkavorsin_top/tests/hardening_check.sh" "$root/usr/bin/pelkavorsin"
  has_version_line "$root/usr/bin/pelkavorsin"
  smoke_run "$@" -- "$root/usr/bin/pelkavorsin"
)
