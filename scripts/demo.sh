#!/bin/sh
# The main job: installs what is missing, builds the library and runs the
# demo host under Wine.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
exec sh tools/demo/run-demo.sh build/win32
