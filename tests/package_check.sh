#!/usr/bin/env bash
# Builds the Debian package as Debian builds one (tools/build_deb.sh), checks the manual page with
# groff and the package with check_deb (tools/lib.sh: fields, lintian --pedantic, the licence, the
# program's hardening, version line and example), installs the package, runs the installed
# program on the example, reads its manual page, removes it again and checks that nothing of it
# is left; then checks what cmake --install --strip installs. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name="package check"
build=build-package

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww doc/pelkavorsin.1 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"

deb=$(tools/build_deb.sh "$build")
check_deb "$deb" "$(dpkg --print-architecture)"

echo "== install, run, read, remove"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}')
dpkg -i "$deb" >/dev/null
[ "$(command -v pelkavorsin)" = /usr/bin/pelkavorsin ] || fail "pelkavorsin is not /usr/bin/pelkavorsin"
smoke_run -- /usr/bin/pelkavorsin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ "$(man -w pelkavorsin)" = /usr/share/man/man1/pelkavorsin.1.gz ] || fail "man -w does not find the page"
man -P cat pelkavorsin 2>/dev/null | grep -E "copy +a +range +of +lines" >/dev/null || fail "man does not show the page"
dpkg --purge pelkavorsin >/dev/null
for f in $files; do [ ! -e "$f" ] || fail "$f is left after removal"; done
[ ! -e /usr/share/doc/pelkavorsin ] || fail "/usr/share/doc/pelkavorsin is left after removal"
if dpkg -s pelkavorsin >/dev/null 2>&1; then fail "dpkg still knows the package"; fi

echo "== cmake --install"
# The program (stripped), the manual page and the licence; Debian's copyright notice and changelog
# belong to the package alone.
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
installed=$(cd "$work/prefix" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$installed" = "./bin/pelkavorsin ./share/doc/pelkavorsin/LICENSE ./share/man/man1/pelkavorsin.1.gz " ] ||
  fail "cmake --install put $installed"
file "$work/prefix/bin/pelkavorsin" | grep ", stripped" >/dev/null || fail "cmake --install --strip left the program unstripped"
echo "package check clean: $deb"
