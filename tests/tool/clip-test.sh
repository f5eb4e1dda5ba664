#!/bin/sh
# clip-test.sh BUILD SOURCE: qelvm clip round trips through the clipboard
# (held by the Wine server between the two processes), formats by name and
# number, and the refusals.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
. "$SOURCE/tests/support/qelvmrun.sh"
scratch_make clip
cd "$SCRATCH"

printf 'Hello, clipboard\r\nsecond line\r\n' >text.txt
qelvm clip put text.txt; expect_rc 0; expect_out "text.txt: 31 bytes -> clipboard text (1)"
qelvm clip get back.txt; expect_rc 0; expect_out "clipboard text (1): 31 bytes -> back.txt"
expect_same text.txt back.txt
# The system offers the text in Unicode too; 1 is text by number.
qelvm clip get unicodetext wide.bin; expect_rc 0; expect_out ": 62 bytes -> wide.bin"
qelvm clip get 1 back1.txt; expect_rc 0; expect_same text.txt back1.txt

# Every byte value through a registered format; put replaces what was there.
i=0; : >all.bin
while [ $i -lt 256 ]; do printf "\\$(printf %o $i)" >>all.bin; i=$((i + 1)); done
qelvm clip put "qelvm test bytes" all.bin; expect_rc 0
qelvm clip get "qelvm test bytes" all-back.bin; expect_rc 0; expect_same all.bin all-back.bin
qelvm clip get text gone.txt; expect_rc 1
expect_err "qelvm: clip get text (1): "; expect_err "(0x4014)"
[ ! -e gone.txt ] || fail "a failed get made its file"

qelvm clip;                   expect_rc 2; expect_err "too few arguments"
qelvm clip take x.txt;        expect_rc 2; expect_err "the first argument is get or put"
qelvm clip get bitmap x.bin;  expect_rc 2; expect_err "is not data a file can hold"
qelvm clip get 0 x.bin;       expect_rc 2
qelvm clip put missing.txt;   expect_rc 1; expect_err "qelvm: clip put missing.txt: "
echo "clip test passed"
