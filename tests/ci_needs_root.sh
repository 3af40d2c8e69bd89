#!/usr/bin/env bash
# Shows that .ci/run, started by a user other than root, stops at once with a message that it
# needs root, before it installs, builds or changes anything. Taking another user's identity
# (setpriv) needs root itself: otherwise the test is skipped (status 77).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root can start .ci/run as another user"
  exit 77
fi
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy in a folder that the user nobody can read, whatever the checkout's folders allow.
mkdir "$work/.ci"
cp "$source/.ci/run" "$work/.ci/run"
chmod -R a+rX "$work"
status=0
timeout 30 setpriv --reuid=65534 --regid=65534 --clear-groups bash "$work/.ci/run" >"$work/out" 2>"$work/err" ||
  status=$?
if [ "$status" -ne 1 ] || ! grep "needs root" "$work/err" >/dev/null || [ -s "$work/out" ]; then
  echo "expected status 1 and a message that .ci/run needs root; got status $status and:"
  cat "$work/out" "$work/err"
  exit 1
fi
echo "stopped at once: $(head -n 1 "$work/err")"
