#!/bin/sh
# header-targets-test.sh SOURCE: the public header, as C99 and as C++, for
# the targets a host may build for (clang only parses; no Windows headers
# are needed): every 32-bit Windows target takes it without a warning,
# every 64-bit Windows target is refused with the header's own message,
# and the platform-free cores' targets off Windows (64-bit too) take it.
set -eu
SOURCE=$1
HEADER="$SOURCE/include/qelvm32.h"
status=0

# parse TARGET: clang's output for the header as C and as C++; fails when
# either is refused.
parse() {
  c=0; cxx=0
  clang --target="$1" -fsyntax-only -x c -std=c99 -Wall -Wextra -pedantic -Werror \
    "$HEADER" 2>&1 || c=1
  clang++ --target="$1" -fsyntax-only -x c++ -std=c++20 -Wall -Wextra -pedantic -Werror \
    "$HEADER" 2>&1 || cxx=1
  [ $c = 0 ] && [ $cxx = 0 ]
}

for target in i686-pc-windows-msvc i686-w64-windows-gnu x86_64-linux-gnu i686-linux-gnu; do
  if ! out=$(parse "$target"); then
    echo "FAIL: $target does not take the header: $out" >&2
    status=1
  fi
done
for target in x86_64-pc-windows-msvc x86_64-w64-windows-gnu aarch64-pc-windows-msvc; do
  out=$(parse "$target") && { echo "FAIL: $target takes the header" >&2; status=1; continue; }
  n=$(printf '%s\n' "$out" | grep -c 'error: "qelvm32.h: QELVM32.dll is a 32-bit DLL' || true)
  [ "$n" = 2 ] || { echo "FAIL: $target, not the header's refusal in C and C++: $out" >&2; status=1; }
done
[ $status = 0 ] && echo "header targets test passed"
exit $status
