#!/bin/sh
# The C and C++ sources that follow .clang-format keep following it.
#   sh scripts/format.sh         checks; exits 1 and names each file that differs
#   sh scripts/format.sh --fix   formats those files in place
# FORMATTED lists the folders whose every C/C++ file is formatted: all of
# them but include/, whose public header keeps its hand-aligned tables.
set -eu
cd "$(dirname "$0")/.."

FORMATTED="
src
tests
tools
fuzz
bench
docs/examples
"

# One version formats one way: the one Debian 12 ships (scripts/setup.sh).
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$CLANG_FORMAT" >/dev/null 2>&1 ||
  { echo "format: $CLANG_FORMAT not found (sh scripts/setup.sh installs it)" >&2; exit 1; }

files=$(git ls-files -- $FORMATTED | grep -E '\.(c|cpp|h)$')
if [ "${1:-}" = --fix ]; then
  echo "$files" | xargs "$CLANG_FORMAT" -i
  exit 0
fi
bad=""
for f in $files; do
  "$CLANG_FORMAT" --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "format: not as .clang-format has it (sh scripts/format.sh --fix):" >&2
  for f in $bad; do echo "  $f" >&2; done
  exit 1
fi
echo "format: $(echo "$files" | wc -l) files as .clang-format has them"
