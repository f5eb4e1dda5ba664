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
printf keep >keep.txt
qelvm clip get text gone.txt; expect_rc 1
expect_err "qelvm: clip get text (1): the clipboard holds no data of this format: "
expect_err "(0x4014)"
qelvm clip get text keep.txt; expect_rc 1
[ ! -e gone.txt ] && [ "$(cat keep.txt)" = keep ] || fail "a failed get wrote its file"

# Numbers name formats only where formats are; nothing is registered for
# them.  A registered format by its number, and by its name.
qelvm clip;                   expect_rc 2; expect_err "too few arguments"
qelvm clip take x.txt;        expect_rc 2; expect_err "the first argument is get or put"
qelvm clip get bitmap x.bin;  expect_rc 2; expect_err "is not data a file can hold"
qelvm clip get 0 x.bin;       expect_rc 2; expect_err "clipboard format numbers are 1 to 65535"
qelvm clip get 99999 x.bin;   expect_rc 2; expect_err "clipboard format numbers are 1 to 65535: 99999"
qelvm clip get 5000 x.bin;    expect_rc 2; expect_err "no clipboard format has the number 5000"
qelvm clip get 0xFFFE x.bin;  expect_rc 2; expect_err "no clipboard format has the number 0xFFFE"
qelvm clip put "qelvm test bytes" all.bin; expect_rc 0
id=$(printf '%s\n' "$OUT" | sed -n 's/.*"qelvm test bytes" (\([0-9]*\)).*/\1/p')
[ -n "$id" ] || fail "no format number in: $OUT"
qelvm clip get "$id" by-number.bin; expect_rc 0; expect_same all.bin by-number.bin
qelvm clip put missing.txt;   expect_rc 1
expect_err "qelvm: clip put missing.txt: the input does not exist"
[ ! -e x.bin ] || fail "a refused get made its file"

# Ctrl+C while get writes 64 MiB into its temporary: exit 130, no
# temporary, an existing FILE unchanged.
head -c 67108864 /dev/zero | tr '\0' 'q' >big.bin
qelvm clip put "qelvm test bytes" big.bin; expect_rc 0
qelvm_cancel clip get "qelvm test bytes" keep.txt; expect_rc 130
expect_out "qelvm: clip get \"qelvm test bytes\" ($id): cancelled; keep.txt unchanged"
[ "$(cat keep.txt)" = keep ] || fail "a cancelled get changed FILE"
expect_no_temp
echo "clip test passed"
