#!/bin/sh
# files-test.sh BUILD SOURCE: qelvm mv, rm, same and stat on real files.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
. "$SOURCE/tests/support/qelvmrun.sh"
scratch_make files
cd "$SCRATCH"

printf 'first' >a.txt; printf 'second' >b.txt
qelvm mv a.txt b.txt; expect_rc 0; expect_out "moved a.txt -> b.txt"
[ ! -e a.txt ] && [ "$(cat b.txt)" = first ] || fail "mv did not replace b.txt"
qelvm mv missing.txt b.txt; expect_rc 1; expect_err "qelvm: mv missing.txt -> b.txt: "
expect_err "(0x0002)"
[ "$(cat b.txt)" = first ] || fail "mv of a missing file touched its target"

qelvm same b.txt ./B.TXT; expect_rc 0; expect_out "b.txt and ./B.TXT: the same file"
printf 'other' >c.txt
qelvm same b.txt c.txt;   expect_rc 1; expect_out "not the same file"

head -c 5000 /usr/share/common-licenses/GPL-3 >five.txt
touch -d '1999-12-31 23:59:58' five.txt
qelvm stat five.txt missing.txt; expect_rc 1
expect_out "five.txt"; expect_out "  exists         yes"
expect_out "  length         5,000 bytes"
expect_out "  last write     12/31/1999, 11:59 PM"
expect_out "  disk free      "
unit=$(stat -f -c %S .)
phys=$(( (5000 + unit - 1) / unit * unit ))
expect_out "  physical size  $(echo "$phys" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') bytes"
expect_err "qelvm: stat missing.txt: The file cannot be found. (0x0002)"

long=$(printf 'x%.0s' $(seq 300))
qelvm stat "$long.txt"; expect_rc 1; expect_err "not a usable file name"

mkdir keep
qelvm rm b.txt c.txt missing.txt keep; expect_rc 1
expect_out "removed b.txt"; expect_out "removed c.txt"
expect_err "qelvm: rm missing.txt: "; expect_err "qelvm: rm keep: the library could not remove it"
[ ! -e b.txt ] && [ ! -e c.txt ] && [ -d keep ] || fail "rm removed the wrong things"
echo "files test passed"
