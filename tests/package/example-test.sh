#!/bin/sh
# example-test.sh BUILD SOURCE: the host guide's example file system
# (docs/examples/hostfs.c) runs: its file is copied onto a native file and
# read back.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make example
out=$(wine_run "$BUILD/bin/hostfs_example.exe" "$SCRATCH_WIN\\copy.txt" </dev/null | tr -d '\r') ||
  fail "hostfs example exited $?: $out"
case $out in
  *"copy.txt: written into the host's own file system"*) ;;
  *) fail "unexpected output: $out" ;;
esac
[ "$(cat "$SCRATCH/copy.txt")" = "written into the host's own file system" ] ||
  fail "copy.txt holds: $(cat "$SCRATCH/copy.txt")"
echo "example test passed"
