#!/bin/sh
# The benchmarks, in one go: the codec's cores against libtiff in a 64-bit
# and a 32-bit native build (Google Benchmark; medians of 5 repetitions and
# ratios to libtiff), the codec's exports under Wine, and what the progress
# bar of `qelvm copy` costs in a terminal (tmux) against a redirected copy.
# Extra arguments go to the native benchmarks (e.g.
# --benchmark_filter=expand).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
for preset in bench bench32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target lzw_bench >/dev/null
  echo "== $preset"
  "build/$preset/bin/lzw_bench" --benchmark_color=false "$@"
done

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target lzw_wine_bench qelvm >/dev/null
echo "== win32 (Wine)"
sh scripts/wine-server.sh start build/win32
build/win32/wine-run.sh build/win32/bin/lzw_wine_bench.exe
echo "== qelvm copy: the progress bar on a console"
sh bench/console_copy_bench.sh build/win32
sh scripts/wine-server.sh stop build/win32
