#!/bin/sh
# limits-test.sh BUILD SOURCE: files beyond what the library measures (2^31
# bytes and more) and names beyond the ANSI code page: every command that
# reads such a file refuses it with a message that says what it is and a
# failing exit status, and writes nothing.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
. "$SOURCE/tests/support/qelvmrun.sh"
scratch_make limits
cd "$SCRATCH"

# 2 GiB + 10 bytes, sparse: the library gives it no length (FMGetEOF 0),
# which the tool tells from an empty file.
truncate -s 2147483658 big.bin
: >empty.bin
limit="larger than the 2 GiB the library handles (2,147,483,658 bytes)"
for cmd in "pack big.bin out.qlz" "copy big.bin out.bin" "translate big.bin out.txt" \
           "clip put big.bin" "stat big.bin" "unpack big.bin out.bin"; do
  set -- $cmd
  qelvm "$@"; expect_rc 1; expect_err "qelvm: ${cmd%% big.bin*} big.bin: $limit"
  [ ! -e out.qlz ] && [ ! -e out.bin ] && [ ! -e out.txt ] || fail "$LAST wrote its output"
  expect_no_temp
done
# An empty file is one the library measures: 0 bytes.
qelvm stat empty.bin; expect_rc 0; expect_out "  length         0 bytes"
qelvm pack empty.bin e.qlz; expect_rc 0; expect_out "0 bytes -> e.qlz"

# A container whose plain length is 2^31 is refused before anything is
# written (its table is sound; its streams are never reached).
python3 - <<'PY'
import struct
plain, strip = 1 << 31, 23309
count = -(-plain // strip)
entries = b"".join(struct.pack("<III", strip if i < count - 1 else plain - (count - 1) * strip, 3, 0)
                   for i in range(count))
with open("huge.qlz", "wb") as f:
    f.write(b"QLZS" + struct.pack("<HHIII", 1, 0, strip, count, plain) + entries + b"\0" * 3 * count)
PY
qelvm unpack huge.qlz out.bin; expect_rc 1
expect_err "qelvm: unpack out.bin: the unpacked file would be larger than the 2 GiB the library handles (2,147,483,648 bytes)"
[ ! -e out.bin ] || fail "unpack of a container beyond the limit wrote its output"
expect_no_temp

# Names with characters the ANSI code page (1252 here) lacks: said so, not
# taken for patterns or missing files.
printf 'kanji' >"日本.txt"
for cmd in "copy 日本.txt x.txt" "copy empty.bin 日本2.txt" "stat 日本.txt" "rm 日本.txt" \
           "pack 日本.txt x.qlz" "same empty.bin 日本.txt"; do
  set -- $cmd
  qelvm "$@"
  case $1 in same) expect_rc 3 ;; *) expect_rc 1 ;; esac
  expect_err "qelvm: $1 "; expect_err "??"
  expect_err ": the name holds characters that the ANSI code page of this system (1252) lacks"
done
[ "$(cat 日本.txt)" = kanji ] && [ ! -e x.txt ] && [ ! -e 日本2.txt ] && [ ! -e x.qlz ] ||
  fail "a refused name was used"
qelvm --lang "日本" info; expect_rc 1
expect_err "qelvm: language directory ??: the name holds characters that the ANSI code page"
echo "limits test passed"
