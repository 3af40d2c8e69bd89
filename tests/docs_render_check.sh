#!/usr/bin/env bash
# Renders README.md and doc/*.md with cmark-gfm, as the hosting sites render Markdown, and checks
# that they show what they say: the example's command and the usage line inside a code block,
# no blockquote anywhere (these docs use none, so one is a wrapped line that began with ">"),
# every set-up command of the README inside a code block, and the test command exactly the line
# that .ci/run runs.
# Without cmark-gfm the check is skipped (status 77, which CTest reports as skipped), so that a
# distribution may build the suite without it; with PELKAVORSIN_REQUIRE_DOCS_RENDER=1 (.ci/run
# sets it) a missing cmark-gfm fails.
#   tests/docs_render_check.sh [SOURCE_DIR]     (default: the folder above this script)
set -euo pipefail
. "$(dirname "$0")/../tools/lib.sh"
fail_name="docs render check"
cd "${1:-$pelkavorsin_top}"
if ! command -v cmark-gfm >/dev/null; then
  [ "${PELKAVORSIN_REQUIRE_DOCS_RENDER:-}" != 1 ] ||
    fail "cmark-gfm is missing (tools/install-deps.sh --tests installs it)"
  echo "skipped: cmark-gfm is missing (tools/install-deps.sh --tests installs it)"
  exit 77
fi

render() { cmark-gfm -e table -e autolink "$1"; }
# The lines of code blocks in the rendered page, unescaped; the text of its first line follows
# the <pre><code ...> on the same line.
code_lines() {
  render "$1" | awk '
    /<pre>/ { inside = 1; sub(/.*<pre><code[^>]*>/, "") }
    inside { line = $0; done = sub(/<\/code><\/pre>.*/, "", line); print line; if (done) inside = 0 }
  ' | sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&quot;/"/g' -e 's/&amp;/\&/g'
}

for page in README.md doc/*.md; do
  ! render "$page" | grep "<blockquote>" >/dev/null || fail "$page renders a blockquote (a wrapped line that begins with >?)"
done

readme_code=$(code_lines README.md)
in_code() { grep -qxF -- "$1" <<<"$readme_code"; }
in_code '$ ./build/pelkavorsin examples/sample.txt build/auszug.txt 3 5' ||
  fail "README.md: the example's command is not in a code block"
in_code 'pelkavorsin inputfile outputfile ersteZeile letzteZeile' ||
  fail "README.md: the usage line is not in a code block"
# The set-up commands: every line of the README's source that runs tools/install-deps.sh.
setup=$(sed -n 's/^ *\(tools\/install-deps\.sh.*\)$/\1/p' README.md)
[ "$(wc -l <<<"$setup")" -ge 2 ] || fail "README.md holds fewer than two set-up commands"
while IFS= read -r command; do
  in_code "$command" || fail "README.md: a set-up command is not in a code block: $command"
done <<<"$setup"
ci_test=$(grep -x 'tools/install-deps\.sh --tests && .*' .ci/run) || fail ".ci/run runs no test command of the README's form"
in_code "$ci_test" || fail "README.md's test command differs from the line .ci/run runs: $ci_test"
echo "docs render check clean"
