# What the tools and the check scripts share; sourced by bash scripts, never run:
#   . "$(dirname "$0")/../tools/lib.sh"
# It sets pelkavorsin_top, pelkavorsin_version and pelkavorsin_licence and defines fail,
# changelog_epoch, has_version_line, smoke_run and check_deb.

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

# The licence's own words, which every release file that carries it must hold.
pelkavorsin_licence="Permission is hereby granted, free of charge"

# has_version_line PROGRAM: the program keeps the line "pelkavorsin <version>", though it prints
# none. (Under pipefail a grep -q that stops reading early may end the writer with SIGPIPE and
# fail the pipeline, so the greps here read their input to its end.)
has_version_line() {
  strings -a "$1" | grep -x "pelkavorsin $pelkavorsin_version" >/dev/null ||
    fail "$1 holds no line 'pelkavorsin $pelkavorsin_version'"
}

# smoke_run PROGRAM [RUNNER...]: runs PROGRAM on the bundled example, lines 3 to 5 of
# examples/sample.txt, in a fresh folder, started through RUNNER (qemu, Wine) when one is given,
# and compares the output file and the messages with what they must be, byte for byte. (A
# subshell, so that the folder goes on every way out.)
smoke_run() (
  program=$(realpath "$1")
  shift
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  cp "$pelkavorsin_top/examples/sample.txt" "$folder/"
  status=0
  # A session of its own: Wine's server, started by the run, must not hold the caller's terminal.
  (cd "$folder" && setsid -w "$@" "$program" sample.txt auszug.txt 3 5 </dev/null >stdout.bin) || status=$?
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
  smoke_run "$root/usr/bin/pelkavorsin" "$@"
)
