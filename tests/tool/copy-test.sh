#!/bin/sh
# copy-test.sh BUILD SOURCE: qelvm copy on real files: the bytes, the
# progress lines, the stamp, the refusals, and Ctrl+C during a copy.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
. "$SOURCE/tests/support/qelvmrun.sh"
scratch_make copy
cd "$SCRATCH"

head -c 3000000 "$(command -v cmake)" >src.bin
touch -d '2001-02-03 04:05:06' src.bin
qelvm copy src.bin dst.bin; expect_rc 0
expect_same src.bin dst.bin
# Not a console: one plain line per tenth, the last at 100%.
expect_out "  0%  0 / 3,000,000 bytes"; expect_out "100%  3,000,000 / 3,000,000 bytes"
expect_out "copied src.bin -> dst.bin: 3,000,000 bytes"
[ "$(printf '%s\n' "$OUT" | grep -c '%  ')" = 11 ] || fail "progress lines: $OUT"
[ "$(stat -c %Y src.bin)" = "$(stat -c %Y dst.bin)" ] || fail "the copy lacks the source's time"

qelvm copy src.bin ./SRC.BIN; expect_rc 1; expect_err "(0x401F)"
qelvm copy missing.bin x.bin; expect_rc 1; expect_err "qelvm: copy missing.bin -> x.bin: "
expect_err "(0x4020)"
[ ! -e x.bin ] || fail "a failed copy left its destination"
qelvm copy src.bin; expect_rc 2

# Ctrl+C: a large sparse source, so that the copy is still running when the
# event arrives; the unfinished destination is removed.
truncate -s 512M big.bin
RC=0
wine_run "$BUILD/bin/tool_ctrlc.exe" "$QELVM_EXE" big.bin big-copy.bin >ctrlc.out </dev/null || RC=$?
OUT=$(tr -d '\r' <ctrlc.out); LAST="qelvm copy big.bin big-copy.bin, Ctrl+C"
expect_rc 1
expect_out "qelvm: copy big.bin -> big-copy.bin: cancelled; big-copy.bin removed"
[ ! -e big-copy.bin ] || fail "the cancelled copy left its destination"
echo "copy test passed"
