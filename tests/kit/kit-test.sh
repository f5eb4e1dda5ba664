#!/bin/sh
# kit-test.sh BUILD SOURCE VERSION OBJDUMP: the test kit as a Windows user
# meets it.
# Makes both archives with cpack, unpacks the kit into a clean directory of
# a Wine prefix of its own (its registry, clipboard and temporary directory
# are not those the other tests use meanwhile) and runs
# `cmd /c run-tests.cmd` there: every program must pass.  The prefix has no
# drive for this machine's files (Wine's Z:), so the kit finds only what it
# carries.  Then the runner's report of failures, with a sample program
# whose cases pass, fail, skip, crash and say their expectation.
set -eu
BUILD=$1 SOURCE=$2 VERSION=$3 OBJDUMP=$4
export QELVM_WINEPREFIX="$BUILD/kitprefix"
unset DISPLAY WAYLAND_DISPLAY  # no desktop clipboard shared with anyone
. "$SOURCE/scripts/wine-scratch.sh"
name=QELVM32-$VERSION-win32
work="$BUILD/kit-test-$$"
unpacked="$QELVM_WINEPREFIX/drive_c/qelvm-kit-$$"
cleanup() {
  sh "$SOURCE/scripts/wine-server.sh" stop "$BUILD"
  rm -rf "$work" "$unpacked"
}
trap cleanup EXIT

sh "$SOURCE/scripts/wine-server.sh" start "$BUILD"
rm -f "$QELVM_WINEPREFIX/dosdevices/z:"

mkdir -p "$work" "$unpacked"
cpack --config "$BUILD/CPackConfig.cmake" -B "$work/dist" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
[ -f "$work/dist/$name-tests.zip" ] || fail "no $name-tests.zip in: $(ls "$work/dist")"
(cd "$unpacked" && cmake -E tar xf "$work/dist/$name-tests.zip") || fail "unzip"
[ "$(ls "$unpacked")" = "$name" ] || fail "top directory: $(ls "$unpacked")"
kit="$unpacked/$name/tests"

# The kit tests what ships: its DLL and language modules are the release's.
mkdir "$work/release"
(cd "$work/release" && cmake -E tar xf "$work/dist/$name.zip") || fail "unzip the release"
for f in bin/QELVM32.dll $(cd "$work/release/$name" && find bin/lang -type f); do
  cmp -s "$work/release/$name/$f" "$kit/$f" || fail "the kit's $f is not the release's"
done

# Windows XP lacks GetTickCount64, which the C++ runtime's thread library
# imports: a program importing it would not even load there
# (tools/xp/tickcount.cpp).
for f in $(cd "$kit" && find . -name '*.exe' -o -name '*.dll'); do
  ! "$OBJDUMP" -p "$kit/$f" | grep -q 'GetTickCount64' ||
    fail "$f imports GetTickCount64, which Windows XP lacks"
done

# Runs run-tests.cmd with the given arguments from the kit's folder; RC,
# and OUT (its output without CRs).
run_kit() {
  RC=0
  (cd "$kit" && wine_run cmd /c run-tests.cmd "$@") >"$work/out" 2>&1 </dev/null || RC=$?
  OUT=$(tr -d '\r' <"$work/out")
}
expect_line() {
  printf '%s\n' "$OUT" | grep -qxF -- "$1" ||
    { printf '%s\n' "$OUT" >&2; fail "no line '$1'"; }
}

started=$(date +%s)
run_kit
printf '%s\n' "$OUT"
programs=$(grep -c '^call :run ' "$kit/run-tests.cmd")
[ "$programs" -gt 20 ] || fail "only $programs programs in the kit"
[ "$RC" = 0 ] || fail "run-tests.cmd exited $RC"
[ "$(printf '%s\n' "$OUT" | tail -n 1)" = "$programs passed, 0 failed" ] ||
  fail "closing line: $(printf '%s\n' "$OUT" | tail -n 1), expected $programs passed, 0 failed"
[ "$(printf '%s\n' "$OUT" | grep -c '^pass  ')" = "$programs" ] || fail "not one line per program"
echo "kit: $programs programs passed in $(($(date +%s) - started)) s"

# Failures: a failed, a crashed case and a program the kit lacks each fail
# the run; a disabled case is left out, every other case runs alone.
cp "$BUILD/bin/kit_sample.exe" "$kit/bin/"
run_kit kit_sample frame_core_test no_such_test
[ "$RC" = 1 ] || { printf '%s\n' "$OUT" >&2; fail "a failing run exited $RC"; }
expect_line "FAIL  kit_sample                       9 cases, 1 skipped, 2 failed"
expect_line "      - Sample.Fails: failed, exit code 1 (0x00000001)"
expect_line "      - Sample.Skips: skipped: the sample reason"
expect_line "      - Sample.SaysWhichExpectationItApplies: expectation: the sample expectation"
expect_line "      - Sample.Crashes: failed, exit code 3221225477 (0xc0000005)"
expect_line "FAIL  no_such_test: no such program in this kit"
expect_line "1 passed, 2 failed"
printf '%s\n' "$OUT" | grep -q '^        | .*the sample failure$' ||
  { printf '%s\n' "$OUT" >&2; fail "the failed case's output is not shown"; }
echo "kit: the runner reports failures"
