#!/bin/sh
# translate-test.sh BUILD SOURCE: qelvm translate through the shipped table
# (Mac OS Roman to Windows-1252).
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
. "$SOURCE/tests/support/qelvmrun.sh"
scratch_make translate
cd "$SCRATCH"

# "Ä é • “x”" in Mac OS Roman, and ASCII that stays as it is.
printf 'Az09 \200 \216 \245 \322x\323\n' >mac.txt
qelvm translate mac.txt win.txt; expect_rc 0
expect_out "translated mac.txt -> win.txt: 15 bytes"
[ "$(od -An -tx1 win.txt | tr -d ' \n')" = "417a303920c420e92095209378940a" ] ||
  fail "translated bytes: $(od -An -tx1 win.txt)"

# A table of every byte keeps its length (the table has no holes).
i=0; : >all.bin
while [ $i -lt 256 ]; do printf "\\$(printf %o $i)" >>all.bin; i=$((i + 1)); done
qelvm translate all.bin all-win.bin; expect_rc 0
[ "$(wc -c <all-win.bin)" = 256 ] || fail "translated length"

qelvm translate missing.txt out.txt; expect_rc 1
expect_err "qelvm: translate missing.txt: the input does not exist: The file cannot be found. (0x0002)"
[ ! -e out.txt ] || fail "a failed translation made its output"
qelvm translate mac.txt ./MAC.TXT; expect_rc 1; expect_err "input and output are the same file"

# Ctrl+C while translating a large sparse file: exit 130, no temporary, an
# existing OUT unchanged.
truncate -s 512M big.bin
qelvm_cancel translate big.bin win.txt; expect_rc 130
expect_out "qelvm: translate big.bin: cancelled; win.txt unchanged"
[ "$(od -An -tx1 win.txt | tr -d ' \n')" = "417a303920c420e92095209378940a" ] ||
  fail "a cancelled translation changed OUT"
qelvm_cancel translate big.bin new.txt; expect_rc 130; expect_out "cancelled; new.txt not made"
[ ! -e new.txt ] || fail "a cancelled translation left its output"
expect_no_temp
echo "translate test passed"
