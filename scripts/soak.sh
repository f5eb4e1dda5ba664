#!/bin/sh
# The long differential soak of the file manager: a few hundred thousand
# operations on a native file and as many on a memory file, each checked
# against the model (tests/reliability/soak_test.cpp).  The test command
# runs a short one.
#
#   sh scripts/soak.sh [OPERATIONS_PER_SEED [SEEDS [FIRST_SEED]]]
#
# Defaults: 100,000 operations for each of 3 seeds from 1, per file kind.
# A failure prints its seed and the shortest failing prefix; rerun it with
# REL_SOAK_SEED and REL_SOAK_OPS as printed.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target reliability_soak_test
sh scripts/wine-server.sh start build/win32
status=0
REL_SOAK_OPS=${1:-100000} REL_SOAK_SEEDS=${2:-3} REL_SOAK_SEED=${3:-1} \
  build/win32/wine-run.sh build/win32/bin/reliability_soak_test.exe || status=1
sh scripts/wine-server.sh stop build/win32
exit $status
