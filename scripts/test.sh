#!/bin/sh
# The whole test suite: installs what is missing, checks the format, builds
# the three presets (native, fuzz, win32), checks the tree's rules and runs
# every test.  Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
status=0

# The sources that follow .clang-format still do.
sh scripts/format.sh || status=1

cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs" || status=1

# The cores' fuzz targets, each for a bounded time on its seed corpus.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz || status=1

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
# The rules of CONTRIBUTING.md that a script can check, the DLL's imports
# among them.
python3 scripts/rules.py --dll build/win32/bin/QELVM32.dll || status=1
# One persistent Wine server for the whole run keeps each test process cheap.
sh scripts/wine-server.sh start build/win32
ctest --preset win32 -j "$jobs" || status=1
sh scripts/wine-server.sh stop build/win32

exit $status
