#!/bin/sh
# The benchmarks, in one go.  First the codec's against libtiff: the 64-bit
# cores against 64-bit libtiff, then the 32-bit DLL as shipped, through its
# exports under Wine, against 32-bit libtiff (the i386 build of lzw_bench
# drives lzw_wine_bench.exe over a pipe and times libtiff between its
# passes).  Both print per shape of strips (strips.h) the medians in MB/s,
# the ratios and which targets hold.  Extra arguments go to both (--rounds
# N, --only TEXT).
# Then what the progress bar of `qelvm copy` costs in a terminal (tmux)
# against a redirected copy, FMCopy against CopyFileA (64 MiB and 1 GiB
# files in the Wine prefix's temporary directory), and the file manager on
# the access patterns hosts use (fm_access_bench: random and sequential
# transfers, seeks, buffer hits, copies onto existing files, same-file
# tests, memory files, each against the plain calls it wraps and its
# target), after the sequential buffered records of fm_buffer_bench.
#
# Most strips are cut from real files of the machine, gathered here into
# build/bench-data (made once): English text (Vim's manual), 8-bit gray
# photographs (JPEG wallpapers decoded to gray), one of them in gray and in
# colour as an image, and machine code (the code section of LLVM's shared
# library), all installed by scripts/setup.sh; the rest are generated.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh

data=build/bench-data
if [ ! -s "$data/photo.ppm" ]; then
  mkdir -p "$data"
  cat /usr/share/vim/vim90/doc/*.txt > "$data/text.bin"
  : > "$data/gray.bin"
  for photo in /usr/share/backgrounds/*_by_Aitzol_Berasategi.jpg; do
    djpeg -grayscale -pnm "$photo" | tail -n +4 >> "$data/gray.bin"
  done
  objcopy -O binary --only-section=.text "$(readlink -f /usr/lib/x86_64-linux-gnu/libLLVM-14.so.1)" \
    "$data/code.bin"
  photo=/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg
  djpeg -grayscale -pnm "$photo" > "$data/photo.pgm"
  djpeg -pnm "$photo" > "$data/photo.ppm"
fi

jobs=$(nproc 2>/dev/null || echo 2)
for preset in bench bench32 win32; do
  cmake --preset "$preset" >/dev/null
done
cmake --build --preset bench -j "$jobs" --target lzw_bench >/dev/null
cmake --build --preset bench32 -j "$jobs" --target lzw_bench >/dev/null
cmake --build --preset win32 -j "$jobs" --target QELVM32 lzw_wine_bench qelvm fm_copy_bench \
  fm_buffer_bench fm_access_bench >/dev/null

# Both sides of each ratio on one processor: the 32-bit half times ours in
# the Wine process and libtiff in the process that drives it, and on a
# virtual machine two processors can run at different speeds for seconds at
# a time (ratios of unpinned runs swung by a third).
pin=""
if command -v taskset >/dev/null 2>&1; then pin="taskset -c $((jobs - 1))"; fi

$pin build/bench/bin/lzw_bench "$data" "$@" | tee "$data/64.txt"
echo
sh scripts/wine-server.sh start build/win32
$pin build/bench32/bin/lzw_bench "$data" --label "32-bit DLL under Wine" \
  --wine "build/win32/wine-run.sh build/win32/bin/lzw_wine_bench.exe 'Z:$PWD/$data'" "$@" |
  tee "$data/32.txt"
echo
echo "== qelvm copy: the progress bar on a console"
sh bench/console_copy_bench.sh build/win32
echo
echo "== FMCopy against CopyFileA"
build/win32/wine-run.sh build/win32/bin/fm_copy_bench.exe
echo
echo "== the file manager: sequential buffered records"
$pin build/win32/wine-run.sh build/win32/bin/fm_buffer_bench.exe
echo
echo "== the file manager on the access patterns hosts use"
$pin build/win32/wine-run.sh build/win32/bin/fm_access_bench.exe | tee "$data/fm.txt"
sh scripts/wine-server.sh stop build/win32
echo
grep -h "^target" "$data/64.txt" "$data/32.txt"
grep -h "^file manager targets" "$data/fm.txt"
