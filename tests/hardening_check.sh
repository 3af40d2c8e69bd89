#!/usr/bin/env bash
# Checks a packaged program's hardening with hardening-check (devscripts) and prints its report:
# PIE, stack protector, read-only relocations and immediate binding must be there. The other
# lines are reported only: Fortify finds no call it could protect (every buffer's size is known
# at run time alone), and the distribution's flags add neither -fcf-protection nor
# -fstack-clash-protection.
#   tests/hardening_check.sh PROGRAM
set -euo pipefail
program=$1
report=$(hardening-check "$program" 2>/dev/null || true)
printf '%s\n' "$report"
for feature in "Position Independent Executable" "Stack protected" "Read-only relocations" "Immediate binding"; do
  grep -E "^ $feature: yes" >/dev/null <<<"$report" || { echo "hardening check: $program: $feature is not yes" >&2; exit 1; }
done
