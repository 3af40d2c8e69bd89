#!/bin/sh
# Installs with apt-get what building pelkavorsin needs and this machine lacks: g++, CMake and
# Ninja; with --tests, GoogleTest and cmark-gfm (the check that the README renders) as well. Runs apt-get as root, or through sudo. For Debian 12
# (bookworm) and later and Ubuntu 24.04 and later, whose packages have these names; installs
# nothing when all is there.
#   tools/install-deps.sh [--tests]
set -eu
packages="g++ cmake ninja-build"
case "${1:-}" in
  --tests) packages="$packages libgtest-dev cmark-gfm" ;;
  "") ;;
  *) echo "usage: tools/install-deps.sh [--tests]" >&2; exit 2 ;;
esac
missing=
for pkg in $packages; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep "ok installed" >/dev/null || missing="$missing $pkg"
done
[ -n "$missing" ] || exit 0
if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null; then
  as_root=sudo
else
  echo "tools/install-deps.sh: installing$missing needs root, and there is no sudo" >&2
  exit 1
fi
echo "tools/install-deps.sh: installing$missing" >&2
$as_root apt-get update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
