#!/bin/sh
# consumer-test.sh BUILD SOURCE LANGUAGES: installs the build into a scratch
# prefix, checks the installed tree (a module for each of the shipped
# LANGUAGES, the reference with its ordinal table), then configures and builds the consumer
# project against it with find_package(QELVM32 CONFIG REQUIRED), and runs
# the consumer under Wine; the same with a toolchain that finds packages
# only under its root, through QELVM32_DIR.
set -eu
BUILD=$1 SOURCE=$2 LANGUAGES=$3
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make consumer
prefix=$SCRATCH/prefix

cmake --install "$BUILD" --prefix "$prefix" >"$SCRATCH/install.log" ||
  { cat "$SCRATCH/install.log"; fail "cmake --install"; }

for f in bin/QELVM32.dll bin/qelvm.exe include/qelvm32.h \
         lib/libQELVM32.dll.a lib/QELVM32.lib \
         lib/cmake/QELVM32/QELVM32Config.cmake \
         lib/cmake/QELVM32/QELVM32ConfigVersion.cmake \
         doc/api.md doc/host-guide.md; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for language in $LANGUAGES; do
  [ -f "$prefix/bin/lang/$language/QELVMR32.RSL" ] || fail "not installed: language $language"
done
grep -q '^| 1 | MMGetPointer |' "$prefix/doc/api.md" || fail "the installed reference has no ordinal table"
grep -q '^### `FMOpen` (13)$' "$prefix/doc/api.md" || fail "the installed reference has no contracts"

cmake -S "$SOURCE/tests/package/consumer" -B "$SCRATCH/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/mingw-i686.cmake" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$SCRATCH/configure.log" 2>&1 ||
  { cat "$SCRATCH/configure.log"; fail "consumer configure"; }
cmake --build "$SCRATCH/build" >"$SCRATCH/build.log" 2>&1 ||
  { cat "$SCRATCH/build.log"; fail "consumer build"; }

out=$(wine_run "$SCRATCH/build/consumer.exe" </dev/null) || fail "consumer exited $?: $out"
echo "$out"
case $out in
  *"revision 0x0207FFFF"*) ;;
  *) fail "unexpected consumer output: $out" ;;
esac

# A cross toolchain that finds packages only under its root does not search
# CMAKE_PREFIX_PATH as given; QELVM32_DIR names the package directly.
cat >"$SCRATCH/rooted.cmake" <<TOOLCHAIN
include("$SOURCE/cmake/mingw-i686.cmake")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
cmake -S "$SOURCE/tests/package/consumer" -B "$SCRATCH/rooted" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$SCRATCH/rooted.cmake" \
      -DQELVM32_DIR="$prefix/lib/cmake/QELVM32" >"$SCRATCH/rooted.log" 2>&1 ||
  { cat "$SCRATCH/rooted.log"; fail "consumer configure with QELVM32_DIR"; }
cmake --build "$SCRATCH/rooted" >>"$SCRATCH/rooted.log" 2>&1 ||
  { cat "$SCRATCH/rooted.log"; fail "consumer build with QELVM32_DIR"; }

# A 64-bit host must not pick up the 32-bit package.
cat >"$SCRATCH/probe64.cmake" <<PROBE
set(CMAKE_SIZEOF_VOID_P 8)
find_package(QELVM32 CONFIG QUIET PATHS "$prefix" NO_DEFAULT_PATH)
if(QELVM32_FOUND)
  message(FATAL_ERROR "a 64-bit consumer accepted the 32-bit package")
endif()
PROBE
cmake -P "$SCRATCH/probe64.cmake" || fail "version file accepts 64-bit consumers"
echo "consumer test passed"
