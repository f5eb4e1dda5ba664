#!/bin/sh
# run-demo.sh BUILD_DIR: runs the demo host under Wine.
set -eu
build=$(cd "$1" && pwd)
exec "$build/wine-run.sh" "$build/bin/qelvm-demo.exe"
