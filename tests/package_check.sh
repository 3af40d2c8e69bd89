#!/usr/bin/env bash
# Builds the Debian package as Debian builds one (tools/build_deb.sh), checks it (lintian
# --pedantic, the manual page with groff, the package's fields), installs the package,
# checks the installed program's hardening (hardening-check, from devscripts), runs it on the
# example and checks its bytes, reads its manual page, removes it again and checks that nothing
# of it is left. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package
fail() { echo "package check: $*" >&2; exit 1; }

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww doc/pelkavorsin.1 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"

deb=$(tools/build_deb.sh "$build")
# The licence travels with every artefact: Debian's copyright file holds its full text.
# (Under pipefail a grep -q that stops reading early may end the writer with SIGPIPE and fail the
# pipeline, so the greps here read their input to its end.)
licence="Permission is hereby granted, free of charge"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/pelkavorsin/copyright | grep "$licence" >/dev/null ||
  fail "the .deb holds no licence"

tests/deb_fields_check.sh "$deb"

echo "== lintian"
lintian --pedantic --display-info --fail-on error,warning "$deb"

echo "== install, run, read, remove"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}')
dpkg -i "$deb" >/dev/null
[ "$(command -v pelkavorsin)" = /usr/bin/pelkavorsin ] || fail "pelkavorsin is not /usr/bin/pelkavorsin"
tests/hardening_check.sh /usr/bin/pelkavorsin
version=$(sed -n 's/^project(pelkavorsin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
strings -a /usr/bin/pelkavorsin | grep -x "pelkavorsin $version" >/dev/null || fail "the installed program holds no line 'pelkavorsin $version'"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && /usr/bin/pelkavorsin "$OLDPWD/examples/sample.txt" auszug.txt 3 5 >stdout.bin) ||
  fail "the installed program failed"
sed -n '3,5p' examples/sample.txt >"$work/expected.txt"
cmp "$work/auszug.txt" "$work/expected.txt" || fail "the installed program wrote other bytes"
printf 'Schreibt zusammenhaengende Zeilen aus einem File in ein neues.\r\nOutpufile '"'"'auszug.txt'"'"' angelegt.\r\n\r\n\r\nErgebnisse in File auszug.txt geschrieben.\r\n' >"$work/expected-stdout.bin"
cmp "$work/stdout.bin" "$work/expected-stdout.bin" || fail "the installed program wrote other messages"
[ "$(man -w pelkavorsin)" = /usr/share/man/man1/pelkavorsin.1.gz ] || fail "man -w does not find the page"
man -P cat pelkavorsin 2>/dev/null | grep "Outpufile" >/dev/null || fail "man does not show the page"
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
