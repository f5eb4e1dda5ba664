#!/bin/sh
# kit-test.sh BUILD SOURCE VERSION OBJDUMP: the test kit as a Windows user
# meets it.
# Makes both archives with cpack, unpacks the kit into a clean directory of
# a Wine prefix of its own (its registry, clipboard and temporary directory
# are not those the other tests use meanwhile) and runs
# `cmd /c run-tests.cmd` there: every program must pass.  The prefix has no
# drive for this machine's files (Wine's Z:), so the kit finds only what it
# carries.  Then the runner's report of failures, with a sample program
# whose cases pass, fail, skip, crash and say their expectation; and the
# runner where Windows machines differ: two runs at once, a scratch
# directory it cannot enter, programs on PATH named as Windows' own, a
# %TEMP% outside the ANSI code page, a window opened by a double click.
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

# The runner uses none of Windows' programs, which a program of the same
# name in the current directory (or first on PATH) would stand in for.
for shadow in find reg findstr; do
  printf '@echo stands in SHADOWED-%s\r\n' "$shadow" >"$kit/$shadow.cmd"
done

started=$(date +%s)
run_kit
printf '%s\n' "$OUT"
rm "$kit/find.cmd" "$kit/reg.cmd" "$kit/findstr.cmd"
case $OUT in *SHADOWED*) fail "the runner ran a program of the kit's folder for Windows' own" ;; esac
# The report's head: the build identity of the DLL the kit tests, the date,
# the locale and code pages, whether the run was elevated.
identity=$(cat "$BUILD/generated/identity.txt")
expect_line "library: QELVM32.dll 2.7.65535.0, build $identity"
expect_line "library loads: yes, revision 0x0207FFFF"
expect_line "code pages: ANSI 1252, OEM 437"
for head in "date: $(date -u +%Y-%m-%d) " "locale: user en-US (0x0409), system " "elevated: "; do
  printf '%s\n' "$OUT" | grep -q "^$head" || fail "the report lacks '$head...'"
done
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

# A scratch directory the runner cannot enter (kit_blocker leaves a file
# in its place) fails that program, which does not run elsewhere instead.
cp "$BUILD/bin/kit_blocker.exe" "$kit/bin/"
run_kit kit_blocker kit_sample
[ "$RC" = 1 ] || { printf '%s\n' "$OUT" >&2; fail "a run with an unenterable scratch directory exited $RC"; }
printf '%s\n' "$OUT" | grep -q '^FAIL  kit_sample: cannot enter its scratch directory .*\\kit_sample$' ||
  { printf '%s\n' "$OUT" >&2; fail "no line for the scratch directory that cannot be entered"; }
case $OUT in *"Sample."*) printf '%s\n' "$OUT" >&2; fail "kit_sample ran outside its scratch directory" ;; esac
expect_line "1 passed, 1 failed"
echo "kit: a scratch directory that cannot be entered fails its program"

# Two runs started in the same second (so that %RANDOM% draws the same
# names in both) each have a scratch directory of their own.  Tried until
# two starts fall into one second.
for try in 1 2 3 4 5; do
  (cd "$kit" && wine_run cmd /c run-tests.cmd frame_core_test) >"$work/one" 2>&1 </dev/null &
  first=$!
  (cd "$kit" && wine_run cmd /c run-tests.cmd frame_core_test) >"$work/two" 2>&1 </dev/null || true
  wait $first || true
  second() { tr -d '\r' <"$1" | sed -n 's/^date: \([0-9-]* [0-9:]*\) UTC.*/\1/p'; }
  [ "$(second "$work/one")" = "$(second "$work/two")" ] && break
done
[ "$(second "$work/one")" = "$(second "$work/two")" ] || echo "note: no two runs started in one second"
for run in one two; do
  tr -d '\r' <"$work/$run" | grep -qx '1 passed, 0 failed' ||
    { tr -d '\r' <"$work/$run" >&2; fail "a run beside another failed"; }
done
scratch() { tr -d '\r' <"$1" | sed -n 's/^scratch directory: //p'; }
[ -n "$(scratch "$work/one")" ] && [ "$(scratch "$work/one")" != "$(scratch "$work/two")" ] ||
  fail "two runs shared the scratch directory $(scratch "$work/one")"
echo "kit: two runs in one second have scratch directories of their own"

# A %TEMP% whose name the ANSI code page (1252) cannot spell: the programs
# get a temporary directory they can (its short name, or Windows' own).
mkdir -p "$QELVM_WINEPREFIX/drive_c/日本"
RC=0
(cd "$kit" && wine_run cmd /c "set TEMP=C:\日本&& set TMP=C:\日本&& run-tests.cmd frame_core_test") \
  >"$work/out" 2>&1 </dev/null || RC=$?
OUT=$(tr -d '\r' <"$work/out")
[ "$RC" = 0 ] || { printf '%s\n' "$OUT" >&2; fail "a run with a TEMP beyond the ANSI code page exited $RC"; }
printf '%s\n' "$OUT" | grep -q '^temporary directory: .*, for a %TEMP% that the ANSI code page cannot spell$' ||
  { printf '%s\n' "$OUT" >&2; fail "no line for the temporary directory"; }
expect_line "1 passed, 0 failed"
echo "kit: a %TEMP% outside the ANSI code page works"

# Started as Explorer starts it on a double click (cmd /c with the script's
# path, on a console of its own: here cmd.exe started directly in a tmux
# pane, with the command line Explorer gives), the window stays open with
# the results until a key is pressed.  Started from a shell on the same
# console (Wine's launcher stays on it), it does not wait.
if command -v tmux >/dev/null; then
  socket=qelvm-kit-$$
  kitwin=$(wine_run winepath -w "$kit" </dev/null 2>/dev/null | tr -d '\r\n')
  explorer="C:\\windows\\system32\\cmd.exe /c \"\"$kitwin\\run-tests.cmd\" \""
  for how in double-click shell; do
    rm -f "$work/closed"
    case $how in
      double-click) exe="$QELVM_WINEPREFIX/drive_c/windows/system32/cmd.exe" ;;
      shell) exe=cmd ;;
    esac
    tmux -L "$socket" new-session -d -x 160 -y 60 \
      "cd '$kit' && env CMDCMDLINE='$explorer' QELVM_WINEPREFIX='$QELVM_WINEPREFIX' \
       '$BUILD/wine-run.sh' '$exe' /c run-tests.cmd frame_core_test; echo \$? >'$work/closed'; sleep 600"
    waited=0
    until tmux -L "$socket" capture-pane -p | grep -q '1 passed, 0 failed' || [ $waited -ge 120 ]; do
      sleep 1; waited=$((waited + 1))
    done
    sleep 3
    screen=$(tmux -L "$socket" capture-pane -p)
    case $how in
      double-click)
        printf '%s\n' "$screen" | grep -q 'Press any key to close this window.' && [ ! -e "$work/closed" ] ||
          { tmux -L "$socket" kill-server; printf '%s\n' "$screen" >&2; fail "a double-clicked run closed its window"; }
        tmux -L "$socket" send-keys Enter
        waited=0
        until [ -e "$work/closed" ] || [ $waited -ge 30 ]; do sleep 1; waited=$((waited + 1)); done
        [ "$(cat "$work/closed" 2>/dev/null)" = 0 ] || { tmux -L "$socket" kill-server; fail "the double-clicked run did not end on a key"; } ;;
      shell)
        [ -e "$work/closed" ] && ! printf '%s\n' "$screen" | grep -q 'Press any key' ||
          { tmux -L "$socket" kill-server; printf '%s\n' "$screen" >&2; fail "a run from a shell waited for a key"; } ;;
    esac
    tmux -L "$socket" kill-server
  done
  echo "kit: a double-clicked window stays open with the results"
else
  echo "note: no tmux, the double-click case is not played"
fi
