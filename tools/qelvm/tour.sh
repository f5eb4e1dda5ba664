#!/bin/sh
# tour.sh BUILD: a short tour of `qelvm` under Wine on real files of this
# machine, in a scratch directory under the Wine temporary directory that
# is removed afterwards.  A step whose command this build lacks is skipped
# with a line saying so.  Exits non-zero when a step fails.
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
have() { wine_run "$QELVM" "$1" --help </dev/null >/dev/null 2>&1; }
skip() { echo "(skipped: this build of qelvm has no '$1' command yet)"; }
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
show --lang "$(winpath "$BUILD/bin/lang/de")" err 2 0x4001 0x4031 || true

step "Pack and unpack a text file and a binary"
if have pack; then
  for f in $text $binary; do
    base=$(basename "$f")
    show pack "$(winpath "$f")" "$base.qlz"
    show unpack "$base.qlz" "$base.out"
    if cmp -s "$f" "$base.out"; then echo "identical: $base"; else echo "DIFFERENT: $base"; exit 1; fi
  done
else
  skip pack
fi

step "Copy a 64 MiB file with the progress bar"
if have copy; then
  # 64 MiB of this machine's own libraries and programs.
  find /usr/lib /usr/bin -type f -size +1M 2>/dev/null | head -200 | xargs cat 2>/dev/null |
    head -c 67108864 >big.bin
  show_live copy big.bin big-copy.bin
  cmp -s big.bin big-copy.bin && echo "identical: big-copy.bin" || { echo "DIFFERENT"; exit 1; }
else
  skip copy
fi

step "What the library knows about files"
if have stat; then
  show stat big.bin "$(winpath "$binary")" || true
  show stat no-such-file.txt || true
else
  skip stat
fi

step "A clipboard round trip"
if have clip; then
  printf 'Hello from the qelvm tour, %s\n' "$(date)" >clip-in.txt
  show clip put clip-in.txt
  show clip get clip-out.txt
  cmp -s clip-in.txt clip-out.txt && echo "identical: clip-out.txt" || { echo "DIFFERENT"; exit 1; }
else
  skip clip
fi
echo
echo "tour done"
