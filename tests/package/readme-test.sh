#!/bin/sh
# readme-test.sh BUILD SOURCE: the README's host example, taken from the
# README itself, builds against the header and the import library and runs
# from another directory: it finds lang\en beside its own executable,
# writes report.txt into the current directory, and says so when the
# language module is missing.
set -eu
BUILD=$(cd "$1" && pwd) SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make readme
mkdir -p "$SCRATCH/app/lang/en" "$SCRATCH/work"
sed -n '/^```c$/,/^```$/p' "$SOURCE/README.md" | sed '1d;$d' >"$SCRATCH/host.c"
[ -s "$SCRATCH/host.c" ] || fail "no C example in README.md"
i686-w64-mingw32-gcc -std=c99 -Wall -Wextra -Werror -I"$SOURCE/include" "$SCRATCH/host.c" \
  -L"$BUILD/lib" -lQELVM32 -o "$SCRATCH/app/host.exe" || fail "the README example does not build"
cp "$BUILD/bin/QELVM32.dll" "$SCRATCH/app/"
cp "$BUILD/bin/lang/en/QELVMR32.RSL" "$SCRATCH/app/lang/en/"

cd "$SCRATCH/work"
out=$(wine_run "$SCRATCH/app/host.exe" </dev/null 2>&1 | tr -d '\r') || fail "exited $?: $out"
[ -z "$out" ] || fail "unexpected output: $out"
[ "$(cat report.txt)" = hello ] || fail "report.txt holds: $(cat report.txt)"

# Without the module the example says so and still writes its file.
rm -r "$SCRATCH/app/lang" report.txt
out=$(wine_run "$SCRATCH/app/host.exe" </dev/null 2>&1 | tr -d '\r') || fail "exited $?: $out"
case $out in
  *"no language module in "*"\\app\\lang\\en (3)"*) ;;
  *) fail "unexpected output without the module: $out" ;;
esac
[ "$(cat report.txt)" = hello ] || fail "report.txt holds: $(cat report.txt)"
echo "readme test passed"
