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
qelvm mv missing.txt b.txt; expect_rc 1
expect_err "qelvm: mv missing.txt -> b.txt: missing.txt does not exist: The file cannot be found. (0x0002)"
[ "$(cat b.txt)" = first ] || fail "mv of a missing file touched its target"
mkdir keep
qelvm mv b.txt keep; expect_rc 1; expect_err "keep is a directory; mv needs the new file name"
[ "$(cat b.txt)" = first ] && [ -z "$(ls keep)" ] || fail "mv onto a directory moved"
printf old >ro.txt; chmod a-w ro.txt
qelvm mv b.txt ro.txt; expect_rc 1; expect_err "ro.txt is read-only; it is not replaced"
[ "$(cat b.txt)" = first ] && [ "$(cat ro.txt)" = old ] || fail "mv onto a read-only file moved"

qelvm same b.txt ./B.TXT; expect_rc 0; expect_out "b.txt and ./B.TXT: the same file"
printf 'other' >c.txt
qelvm same b.txt c.txt;   expect_rc 1; expect_out "not the same file"
# A missing file is a failure of its own, not "not the same file" (nor,
# by its name, "the same file").
qelvm same b.txt missing.txt; expect_rc 3
expect_err "qelvm: same missing.txt: does not exist: The file cannot be found. (0x0002)"
[ -z "$OUT" ] || fail "same with a missing file said: $OUT"
qelvm same missing.txt ./MISSING.TXT; expect_rc 3; expect_err "same missing.txt: does not exist"
qelvm same 'b*' c.txt; expect_rc 3; expect_err "same takes file names, not patterns"

head -c 5000 "$SOURCE/tests/fixtures/text/weir-mill.txt" >five.txt
touch -d '1999-12-31 23:59:58' five.txt
qelvm stat five.txt missing.txt; expect_rc 1
expect_out "five.txt"; expect_out "  exists         yes, a file"
expect_out "  length         5,000 bytes"
expect_out "  last write     12/31/1999, 11:59 PM"
expect_out "  disk free      "
unit=$(stat -f -c %S .)
phys=$(( (5000 + unit - 1) / unit * unit ))
expect_out "  physical size  $(echo "$phys" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') bytes"
expect_err "qelvm: stat missing.txt: does not exist: The file cannot be found. (0x0002)"
# A directory is said to be one, with no length; the root of a drive has
# no last-write time, and says so.
touch -d '2002-03-04 05:06:00' keep
qelvm stat keep 'C:\'; expect_rc 0
expect_out "  exists         yes, a directory"
expect_out "  last write     3/4/2002, 5:06 AM"
expect_out "  full name      C:\\"
expect_out "  exists         yes, the root directory of a drive"
expect_out "  last write     (none: the root of a drive has no time of its own)"
case $OUT in *length*|*"physical size"*|*"cannot be found"*) fail "stat of directories: $OUT" ;; esac

long=$(printf 'x%.0s' $(seq 300))
qelvm stat "$long.txt"; expect_rc 1; expect_err "not a usable file name"
# Names, not patterns: the library's existence test would match '*' and '?'.
qelvm stat '*.txt' 'fi?e.txt'; expect_rc 1
expect_err "qelvm: stat *.txt: stat takes file names, not patterns ('*', '?')"
expect_err "qelvm: stat fi?e.txt: stat takes file names"

qelvm rm b.txt c.txt missing.txt keep '*.txt' ro.txt; expect_rc 1
expect_out "removed b.txt"; expect_out "removed c.txt"
expect_err "qelvm: rm missing.txt: no such file: The file cannot be found. (0x0002)"
expect_err "qelvm: rm keep: a directory; rm removes files, not directories"
expect_err "qelvm: rm *.txt: rm takes file names, not patterns"
expect_err "qelvm: rm ro.txt: the file is read-only; it stays"
[ ! -e b.txt ] && [ ! -e c.txt ] && [ -d keep ] && [ -e five.txt ] && [ -e ro.txt ] ||
  fail "rm removed the wrong things"
echo "files test passed"
