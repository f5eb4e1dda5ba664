#!/bin/sh
# tour.sh BUILD: a short tour of `qelvm` under Wine on real files of this
# machine, in a scratch directory under the Wine temporary directory that
# is removed afterwards.  Exits non-zero when a result is not what it must be.
set -eu
BUILD=$(cd "$1" && pwd)
. "$(dirname "$0")/../../scripts/wine-scratch.sh"
scratch_make tour
cd "$SCRATCH"
QELVM="$BUILD/bin/qelvm.exe"

step() { printf '\n== %s\n' "$*"; }
# Output through a pipe arrives in the ANSI code page of the Windows side.
show() {
  printf '$ qelvm %s\n' "$*"
  wine_run "$QELVM" "$@" </dev/null | tr -d '\r' | iconv -f CP1252 -t UTF-8
}
# On a terminal the copy draws its progress bar in place.
show_live() {
  printf '$ qelvm %s\n' "$*"
  if [ -t 1 ]; then wine_run "$QELVM" "$@" </dev/null; else show "$@" | sed 1d; fi
}
same() { cmp -s "$1" "$2" && echo "identical: $2" || fail "$2 differs from $1"; }
# The Windows name of a file of this machine (Wine's Z: drive is /).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# Real files: a text and a binary of this machine.
text=""
for f in /usr/share/common-licenses/GPL-3 /usr/share/dict/words /etc/services; do
  [ -f "$f" ] && { text=$f; break; }
done
binary=$(command -v cmake)

step "The library"
show info

step "A registry script imported when the library loads"
# At load the library imports <host>reg.txt from beside the host's
# executable: here the tool runs as DEMO.EXE, with DEMOreg.txt beside it.
# KestraneDir stands for the host's directory; values already present stay.
key='HKEY_CURRENT_USER\Software\QelvmTour'
wine_run reg delete "$key" /f </dev/null >/dev/null 2>&1 || true
mkdir regdemo
cp "$QELVM" regdemo/DEMO.EXE
cp "$BUILD/bin/QELVM32.dll" regdemo/
printf 'REGEDIT4\r\n\r\n[%s]\r\n"Greeting"="seeded by DEMOreg.txt"\r\n"Data"="KestraneDir\\\\data"\r\n"Runs"=dword:1\r\n' \
  "$key" >regdemo/DEMOreg.txt
echo "regdemo/DEMOreg.txt:"
tr -d '\r' <regdemo/DEMOreg.txt | sed 's/^/    /'
printf '$ DEMO.EXE info\n'
wine_run regdemo/DEMO.EXE info </dev/null | tr -d '\r'
printf '$ reg query %s\n' "$key"
wine_run reg query "$key" </dev/null | tr -d '\r' | tee regdemo/found.txt
grep -q 'seeded by DEMOreg.txt' regdemo/found.txt || fail "the registry script was not imported"
wine_run reg delete "$key" /f </dev/null >/dev/null 2>&1 || true

step "Status texts in English and German"
show err 2 0x4001 0x4031
show --lang "$(winpath "$BUILD/bin/lang/de")" err 2 0x4001 0x4031

step "Pack and unpack a text file and a binary"
for f in $text $binary; do
  base=$(basename "$f")
  show pack "$(winpath "$f")" "$base.qlz"
  show unpack "$base.qlz" "$base.out"
  same "$f" "$base.out"
done

step "Copy a 64 MiB file with the progress bar"
# 64 MiB of this machine's own libraries and programs.
find /usr/lib /usr/bin -type f -size +1M 2>/dev/null | head -200 | xargs cat 2>/dev/null |
  head -c 67108864 >big.bin
show_live copy big.bin big-copy.bin
same big.bin big-copy.bin

step "What the library knows about files"
show stat big.bin "$(winpath "$binary")"
show stat no-such-file.txt

step "Character translation through the language module's table"
printf 'Mac OS Roman: \200\212\216\237 \322quoted\323\n' >mac.txt
show translate mac.txt win.txt
iconv -f CP1252 -t UTF-8 <win.txt

step "A clipboard round trip"
printf 'Hello from the qelvm tour, %s\n' "$(date)" >clip-in.txt
show clip put clip-in.txt
show clip get clip-out.txt
same clip-in.txt clip-out.txt
echo
echo "tour done"
