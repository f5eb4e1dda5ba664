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
# An existing DST is replaced whole; an empty source makes an empty copy
# and shows no progress.
head -c 5000000 /dev/zero >dst.bin
qelvm copy src.bin dst.bin; expect_rc 0; expect_same src.bin dst.bin
: >empty.bin; qelvm copy empty.bin dst.bin; expect_rc 0
[ ! -s dst.bin ] && [ "$(printf '%s\n' "$OUT" | grep -c '%  ')" = 0 ] || fail "empty copy: $OUT"
expect_no_temp

# Refusals, each leaving an existing DST as it was.
printf keep >keep.bin; mkdir dir
qelvm copy src.bin ./SRC.BIN; expect_rc 1; expect_err "(0x401F)"
qelvm copy missing.bin keep.bin; expect_rc 1
expect_err "qelvm: copy missing.bin: the input does not exist: The file cannot be found. (0x0002)"
qelvm copy dir keep.bin; expect_rc 1; expect_err "qelvm: copy dir: the input is a directory"
qelvm copy src.bin dir; expect_rc 1
expect_err "qelvm: copy dir: a directory; the output needs a file name"
qelvm copy src.bin nodir/x.bin; expect_rc 1; expect_err "nodir\\ does not exist"
qelvm copy 'src*.bin' x.bin; expect_rc 1; expect_err "copy takes file names, not patterns"
# Windows refuses to replace a read-only file and Wine would not: refused.
printf old >ro.bin; chmod a-w ro.bin
qelvm copy src.bin ro.bin; expect_rc 1; expect_err "qelvm: copy ro.bin: the file is read-only"
[ "$(cat keep.bin)" = keep ] && [ "$(cat ro.bin)" = old ] && [ ! -e x.bin ] && [ ! -e nodir ] ||
  fail "a refusal wrote"
expect_no_temp
qelvm copy src.bin; expect_rc 2

# Ctrl+C: a large sparse source, so that the copy is still running when the
# event arrives (the tool makes its temporary beside DST once its handler is
# in place).  Exit 130, the message, no temporary, no DST or the old one,
# and no final 100% line: the library's last progress call after a cancel
# is no progress.
truncate -s 512M big.bin
qelvm_cancel copy big.bin big-copy.bin; expect_rc 130
expect_out "qelvm: copy big.bin -> big-copy.bin: cancelled; big-copy.bin not made"
case $OUT in *"100%"*) fail "a cancelled copy drew 100%: $OUT" ;; esac
[ ! -e big-copy.bin ] || fail "the cancelled copy left its destination"
qelvm_cancel copy big.bin keep.bin; expect_rc 130
expect_out "cancelled; keep.bin unchanged"; [ "$(cat keep.bin)" = keep ] || fail "DST changed"
expect_no_temp
# Ctrl+Break the same way, where the platform sends it.
qelvm_cancel --break copy big.bin keep.bin
if [ "$RC" = 249 ]; then
  echo "note: this Wine sends no Ctrl+Break (tool_cancel_test covers the handler)"
else
  expect_rc 130; expect_out "cancelled; keep.bin unchanged"; expect_no_temp
fi
echo "copy test passed"
