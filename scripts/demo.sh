#!/bin/sh
# The main job: installs what is missing, builds the library and the host
# tool, and runs the tool's scripted tour under Wine on real files.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
sh scripts/wine-server.sh start build/win32
status=0
sh tools/qelvm/tour.sh build/win32 || status=$?
sh scripts/wine-server.sh stop build/win32
exit $status
