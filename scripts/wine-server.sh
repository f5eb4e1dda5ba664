#!/bin/sh
# wine-server.sh start|stop BUILD_DIR: a persistent Wine server for the
# build's own prefix (made on first use by BUILD_DIR/wine-run.sh; another
# prefix when QELVM_WINEPREFIX names one, as for the test kit), with
# Wine's background services already running.  The services are started
# here, with their output on /dev/null: started by a test under CTest they
# would inherit CTest's output pipe and keep it open, so that CTest would
# wait for them.
set -eu
build=$(cd "$2" && pwd)
export WINEPREFIX="${QELVM_WINEPREFIX:-$build/wineprefix}" WINEARCH=win32 WINEDEBUG=-all
case "$1" in
  start)
    "$build/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p </dev/null >/dev/null 2>&1 || true
    "$build/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
