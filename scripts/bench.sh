#!/bin/sh
# The codec's benchmarks, in one go: the cores against libtiff in a 64-bit
# and a 32-bit native build (Google Benchmark; medians of 5 repetitions and
# ratios to libtiff), then the exports under Wine.  Extra arguments go to
# the native benchmarks (e.g. --benchmark_filter=expand).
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
cmake --build --preset win32 -j "$jobs" --target lzw_wine_bench >/dev/null
echo "== win32 (Wine)"
sh scripts/wine-server.sh start build/win32
build/win32/wine-run.sh build/win32/bin/lzw_wine_bench.exe
sh scripts/wine-server.sh stop build/win32
