#!/bin/sh
# pack-test.sh BUILD SOURCE: pack and unpack round trips on real files, and
# every kind of damaged container refused with no output file left.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
. "$SOURCE/tests/support/qelvmrun.sh"
scratch_make pack
cd "$SCRATCH"

# Round trips: a text, a binary, an empty file, strips that divide the file
# exactly, one-byte strips.
cp "$SOURCE/tests/fixtures/text/weir-mill.txt" text.txt
head -c 300000 "$(command -v cmake)" >binary.bin
: >empty.bin
head -c 100 text.txt >hundred.txt
for args in "text.txt" "binary.bin" "empty.bin" "--strip 10 hundred.txt" \
            "--strip 1 hundred.txt" "--strip 23309 binary.bin"; do
  set -- $args
  eval "in=\${$#}"
  qelvm pack "$@" packed.qlz; expect_rc 0; expect_out "packed $in:"
  qelvm unpack packed.qlz out.bin; expect_rc 0; expect_out "-> out.bin:"
  expect_same "$in" out.bin
done
# The container's header: magic, version, strip size 10, 10 strips, 100 bytes.
qelvm pack --strip 10 hundred.txt h.qlz; expect_rc 0
[ "$(od -An -tx1 -N20 h.qlz | tr -d ' \n')" = "514c5a53010000000a0000000a00000064000000" ] ||
  fail "header bytes: $(od -An -tx1 -N20 h.qlz)"

# Usage errors.
qelvm pack --strip 0 text.txt x.qlz;     expect_rc 2; expect_err "--strip takes 1 to 23309"
qelvm pack --strip 23310 text.txt x.qlz; expect_rc 2
qelvm pack --strip ten text.txt x.qlz;   expect_rc 2
qelvm pack text.txt;                     expect_rc 2; expect_err "too few arguments"
[ ! -e x.qlz ] || fail "a usage error made a file"

# Failures with the library's status words.
qelvm pack missing.txt x.qlz; expect_rc 1
expect_err "qelvm: pack missing.txt: the input does not exist: The file cannot be found. (0x0002)"
[ ! -e x.qlz ] || fail "pack of a missing file made its output"
cp text.txt self.txt
qelvm pack self.txt ./SELF.TXT; expect_rc 1; expect_err "input and output are the same file"
expect_same text.txt self.txt
qelvm unpack h.qlz ./H.QLZ; expect_rc 1; expect_err "input and output are the same file"

# Damaged containers: every one is refused, an existing OUT keeps its bytes
# and no temporary file is left beside it.
qelvm pack --strip 4096 binary.bin good.qlz; expect_rc 0
size=$(wc -c <good.qlz)
patch() { # patch FILE OFFSET BYTE-IN-OCTAL
  printf "\\$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
for damage in magic version stripsize count table stream truncated trailing tiny; do
  cp good.qlz bad.qlz
  case $damage in
    magic)     patch bad.qlz 0 130 ;;
    version)   patch bad.qlz 4 002 ;;
    stripsize) patch bad.qlz 10 377 ;;
    count)     patch bad.qlz 12 001 ;;
    table)     patch bad.qlz 24 001 ;;                 # packed length of strip 0
    stream)    patch bad.qlz $((size - 40)) 125 ;;    # inside the last stream
    truncated) head -c $((size - 1)) good.qlz >bad.qlz ;;
    trailing)  printf x >>bad.qlz ;;
    tiny)      head -c 7 good.qlz >bad.qlz ;;
  esac
  printf keep >out.bin
  qelvm unpack bad.qlz out.bin; expect_rc 1
  expect_err "qelvm: unpack bad.qlz"; expect_err "damaged container"
  [ "$(cat out.bin)" = keep ] || fail "$damage: OUT was changed"
  [ -z "$(ls | grep -iv -e '\.qlz$' -e '\.txt$' -e '\.bin$')" ] || fail "$damage: left $(ls)"
done
qelvm unpack missing.qlz out.bin; expect_rc 1; expect_err "the input does not exist"
[ "$(cat out.bin)" = keep ] || fail "a failed unpack changed OUT"
mkdir dir
qelvm pack text.txt dir; expect_rc 1; expect_err "qelvm: pack dir: a directory"
qelvm unpack dir out.bin; expect_rc 1; expect_err "qelvm: unpack dir: the input is a directory"

# Ctrl+C while packing and while unpacking, with their temporary beside
# OUT: exit 130, the message, no temporary, an existing OUT unchanged.
# Large sparse inputs keep the command busy when the event arrives.
truncate -s 128M zeros.bin
qelvm_cancel pack zeros.bin new.qlz; expect_rc 130
expect_out "qelvm: pack zeros.bin: cancelled; new.qlz not made"
[ ! -e new.qlz ] || fail "a cancelled pack left its output"
qelvm_cancel pack zeros.bin good.qlz; expect_rc 130; expect_out "cancelled; good.qlz unchanged"
[ "$(wc -c <good.qlz)" = "$size" ] || fail "a cancelled pack changed OUT"
expect_no_temp
qelvm pack zeros.bin zeros.qlz; expect_rc 0
qelvm_cancel unpack zeros.qlz out.bin; expect_rc 130
expect_out "qelvm: unpack zeros.qlz: cancelled; out.bin unchanged"
[ "$(cat out.bin)" = keep ] || fail "a cancelled unpack changed OUT"
qelvm_cancel unpack zeros.qlz new.bin; expect_rc 130; expect_out "cancelled; new.bin not made"
[ ! -e new.bin ] || fail "a cancelled unpack left its output"
expect_no_temp
echo "pack test passed"
